#pragma once
// Upward rounding for CGAL's interval filters where the processor cannot be switched out of round-to-nearest
// (WebAssembly), for builds that define CGAL_ALWAYS_ROUND_TO_NEAREST.
//
// CGAL then widens every bound it computes by one unit in the last place, exact or not. A bound that was exact
// (a difference of equal coordinates, a product by zero) is then never exact, so every predicate on coplanar or
// axis-parallel geometry, which corefinement meets at each face that lies in another, fails its filter and is
// computed again in exact numbers. Here a bound is widened only when the operation rounded it down: the rounding
// error of a sum, product or quotient is found exactly with the classic error-free transformations (Knuth's TwoSum,
// Dekker's product through Veltkamp's split), so the bounds are as tight as upward rounding gives them. Where those
// transformations are not exact (near overflow or underflow) the bound is widened as CGAL does.
//
// Include before any CGAL header of a unit; without CGAL_ALWAYS_ROUND_TO_NEAREST this changes nothing.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zet::ifc::geometry::rounding {

/// The least double above x (x itself for +infinity and NaN).
inline double nextUp(double x)
{
    if (!(x < std::numeric_limits<double>::infinity())) {
        return x;
    }
    if (x == 0) {
        return std::numeric_limits<double>::denorm_min();
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    bits = x > 0 ? bits + 1 : bits - 1;
    std::memcpy(&x, &bits, sizeof bits);
    return x;
}

/// Where the error-free transformations below are exact: the operands' and results' magnitudes within these.
inline constexpr double largest = 0x1p995;   // a split or product of two such cannot overflow
inline constexpr double smallest = 0x1p-968; // a product's rounding error is then a double (no underflow)

/// a + b rounded upward (at least the exact sum, the least such double when the sum is finite).
inline double addUp(double a, double b)
{
    double const s = a + b;
    // TwoSum is exact for subnormal numbers too: only overflow is to be kept away from.
    if (!(std::fabs(s) < largest) || !(std::fabs(a) < largest) || !(std::fabs(b) < largest)) {
        return std::nextafter(s, std::numeric_limits<double>::infinity());
    }
    // TwoSum: s + e is exactly a + b, whatever the operands' order and magnitudes.
    double const bv = s - a;
    double const av = s - bv;
    double const e = (a - av) + (b - bv);
    return e > 0 ? nextUp(s) : s;
}

/// Veltkamp's split: x = high + low exactly, each with at most 26 significant bits.
inline void split(double x, double& high, double& low)
{
    double const c = 134217729.0 * x; // 2^27 + 1
    high = c - (c - x);
    low = x - high;
}

// With a fused multiply-add in hardware the compiler may fuse the products below with the sums after them, which
// would break Dekker's product; the fused operation then gives the error directly. WebAssembly has none.
#if defined(__FMA__) || defined(__FP_FAST_FMA)
inline constexpr bool fusedMultiplyAdd = true;
#else
inline constexpr bool fusedMultiplyAdd = false;
#endif

/// The exact rounding error of p = a * b (a * b - p), for operands and product within largest and above smallest.
inline double productError(double a, double b, double p)
{
    if constexpr (fusedMultiplyAdd) {
        return std::fma(a, b, -p);
    }
    double ah = 0;
    double al = 0;
    double bh = 0;
    double bl = 0;
    split(a, ah, al);
    split(b, bh, bl);
    return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

/// True when x is zero or of a magnitude for which the transformations are exact.
inline bool inRange(double x)
{
    double const m = std::fabs(x);
    return x == 0 || (m > smallest && m < largest);
}

/// True when a * b and p may be compared through productError exactly (p = 0 only when a factor is).
inline bool productExact(double a, double b, double p)
{
    return inRange(a) && inRange(b) && inRange(p) && (p != 0 || a == 0 || b == 0);
}

/// a * b rounded upward.
inline double multiplyUp(double a, double b)
{
    double const p = a * b;
    if (!productExact(a, b, p)) {
        return std::nextafter(p, std::numeric_limits<double>::infinity());
    }
    if (p == 0) {
        return p; // a factor is zero: exact
    }
    return productError(a, b, p) > 0 ? nextUp(p) : p;
}

/// a / b rounded upward.
inline double divideUp(double a, double b)
{
    double const q = a / b;
    if (a == 0 && b != 0) {
        return q;
    }
    if (q == 0 || !productExact(q, b, a)) {
        return std::nextafter(q, std::numeric_limits<double>::infinity());
    }
    // a - q * b is a double when q is the rounded quotient; its sign against b's says on which side q lies.
    double const p = q * b;
    double const r = fusedMultiplyAdd ? std::fma(-q, b, a) : (a - p) - productError(q, b, p);
    return (r > 0) == (b > 0) && r != 0 ? nextUp(q) : q;
}

} // namespace zet::ifc::geometry::rounding

#if defined(CGAL_ALWAYS_ROUND_TO_NEAREST)
#include <CGAL/FPU.h>
#undef CGAL_IA_ADD
#undef CGAL_IA_SUB
#undef CGAL_IA_MUL
#undef CGAL_IA_DIV
#undef CGAL_IA_SQUARE
#define CGAL_IA_ADD(a, b) ::zet::ifc::geometry::rounding::addUp((a), (b))
#define CGAL_IA_SUB(a, b) ::zet::ifc::geometry::rounding::addUp((a), -(b))
#define CGAL_IA_MUL(a, b) ::zet::ifc::geometry::rounding::multiplyUp((a), (b))
#define CGAL_IA_DIV(a, b) ::zet::ifc::geometry::rounding::divideUp((a), (b))
#define CGAL_IA_SQUARE(a) ::zet::ifc::geometry::rounding::multiplyUp((a), (a))
#endif
