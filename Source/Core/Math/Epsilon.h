#pragma once

#include "Core/Math/ZetMathExport.h"

namespace zet::math {

/// The tolerances in force on the calling thread; read afresh at every use.
/// Every thread starts from the same defaults: length 1e-9, angle 1e-9 (radians), coordinate 1e-6.
/// Values are not checked: a negative or NaN tolerance is the host's error, and what the libraries then
/// answer is not defined beyond staying within their lists. Nothing here throws.
struct ZETMATH_EXPORT Epsilon {
    double length = 1e-9;     ///< zero tests of lengths, radii and divisors
    double angle = 1e-9;      ///< zero tests of angles, in radians
    double coordinate = 1e-6; ///< component comparisons and unit-length tests

    /// The calling thread's own record, writable.
    static Epsilon& current();

    /// Sets one tolerance of the calling thread for its lifetime and restores the saved value on every way out.
    class ZETMATH_EXPORT Scope {
    public:
        /// Sets `member` of the calling thread's record to `value`.
        Scope(double Epsilon::*member, double value);
        /// Lowers `member` to `ceiling` when it is above it; a smaller tolerance is kept as it is.
        static Scope lowered(double Epsilon::*member, double ceiling);
        /// As `lowered`, on a record the caller already holds (the calling thread's), saving the lookup.
        static Scope lowered(Epsilon& record, double Epsilon::*member, double ceiling);
        /// Restores the saved value.
        ~Scope();
        Scope(Scope const&) = delete;
        Scope& operator=(Scope const&) = delete;

    private:
        Scope(Epsilon& record, double Epsilon::*member, double value, bool onlyLower);
        Epsilon* record_;
        double Epsilon::*member_;
        double saved_;
    };
};

} // namespace zet::math
