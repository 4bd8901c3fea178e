#pragma once

// The one byte format of every harness. A harness describes its input once, as a `visit` template
// over an archive; FuzzInput reads bytes into that description and FuzzOutput writes a description
// back as bytes, so the seed corpus and the decoder cannot drift apart.
//
// Past the end of the data every read sees zero bytes, so any byte string decodes to some input.
// A case is either wild (NaN, infinities, 1e300, 1e-300, the largest and the smallest double, the
// tolerances themselves and raw bit patterns) or tame (finite values on a lattice of model-sized
// numbers); harnesses check more of the output for tame input. A wild case whose reals all stay within
// kModerate (tiny, denormal and raw values included) counts as moderate: its products cannot overflow,
// so the harnesses hold it to the finite-in, finite-out rules as well.

#include "Core/Math/2D/Point2D.h"
#include "Core/Math/3D/Matrix3D.h"
#include "Core/Math/3D/Point3D.h"
#include "Core/Math/3D/Vector3D.h"
#include "Generate/Draw/PolygonFace.h"
#include "Generate/Draw/PolygonalFaceSetOpenGL.h"
#include "Generate/Draw/TexCoord.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

/// Stops the harness where an output invariant breaks; libFuzzer keeps the input as a crash.
#define ZET_FUZZ_CHECK(condition)                                                                            \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "fuzz invariant broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__);     \
            __builtin_trap();                                                                                \
        }                                                                                                    \
    } while (false)

namespace zet::fuzz {

/// The largest magnitude of a moderate case: squares and products of three stay finite.
inline constexpr double kModerate = 1e100;

namespace detail {

// Wild values, in tag order after the three lattice tags.
inline constexpr std::array<double, 19> kSpecials{
    std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    1e300,
    -1e300,
    1e-300,
    -1e-300,
    0.0,
    -0.0,
    std::numeric_limits<double>::max(),
    std::numeric_limits<double>::denorm_min(),
    1e-9, // the default length tolerance
    1e-6, // the default coordinate tolerance
    1e-4, // the ceiling of the tessellation's coordinate tolerance
    1e150, // GLU's largest coordinate: larger ones are reported, this one is tessellated
    -1e150,
    1e100, // squares and cross products stay finite, triple products do not
    1e50,
    1e-150,
};

// Tag of a real: 0 int8, 1 int16 / 256, 2 int16; wild cases add the specials and a raw double.
inline constexpr unsigned kLatticeTags = 3;
inline constexpr unsigned kRawTag = kLatticeTags + static_cast<unsigned>(kSpecials.size());
inline constexpr unsigned kWildTags = kRawTag + 1;

inline bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Index tags; below kIndexSpecial the byte itself, taken modulo the count, is an index in range.
inline constexpr std::uint8_t kIndexSpecial = 0xF0;
inline constexpr std::uint8_t kIndexOnePast = 0xF0;     // count
inline constexpr std::uint8_t kIndexBeyond = 0xF1;      // count + 1 + byte
inline constexpr std::uint8_t kIndexMax = 0xF2;         // the largest value of the type
inline constexpr std::uint8_t kIndexRaw = 0xF3;         // raw bytes of the type
inline constexpr std::uint8_t kIndexWide = 0xF4;        // raw bytes of the type modulo count
inline constexpr std::uint8_t kIndexPast32Bits = 0xF5;  // 2^32 + byte (64-bit indices only)

inline constexpr std::uint8_t kCountWide = 0xF8; // then two bytes

// Related counts: the same as a reference count, none, one more, one less, or any.
inline constexpr std::uint8_t kRelatedSame = 0;
inline constexpr std::uint8_t kRelatedNone = 1;
inline constexpr std::uint8_t kRelatedMore = 2;
inline constexpr std::uint8_t kRelatedLess = 3;
inline constexpr std::uint8_t kRelatedAny = 4;
inline constexpr std::uint8_t kRelatedTags = 5;

} // namespace detail

/// Reads a case from the fuzzer's bytes.
class FuzzInput {
public:
    static constexpr bool reading = true;

    FuzzInput(std::uint8_t const* data, std::size_t size) : data_(data), size_(size) {}

    /// True when the values come from the tame lattice only.
    [[nodiscard]] bool tame() const { return tame_; }
    /// Selects the tame lattice or the wild values for the reals that follow.
    void setTame(bool tame) { tame_ = tame; }

    /// One byte.
    void byte(std::uint8_t& value) { value = next(); }
    /// One flag.
    void flag(bool& value) { value = (next() & 1U) != 0; }
    /// A count in [0, max].
    void count(std::size_t& n, std::size_t max)
    {
        std::uint8_t const tag = next();
        std::size_t const raw = tag < detail::kCountWide ? tag : unsigned16();
        n = raw % (max + 1);
    }
    /// A count in [0, max] that is mostly `reference`, none, or one off it.
    void relatedCount(std::size_t& n, std::size_t reference, std::size_t max)
    {
        switch (next() % detail::kRelatedTags) {
        case detail::kRelatedSame: n = reference; break;
        case detail::kRelatedNone: n = 0; break;
        case detail::kRelatedMore: n = reference + 1; break;
        case detail::kRelatedLess: n = reference > 0 ? reference - 1 : 0; break;
        default: count(n, max); return;
        }
        n = n > max ? max : n;
    }
    /// A real: from the lattice, or in a wild case also a special value or a raw bit pattern.
    void real(double& value)
    {
        decodeReal(value);
        double const magnitude = std::isnan(value) ? std::numeric_limits<double>::infinity() : std::abs(value);
        largest_ = std::max(largest_, magnitude);
    }
    /// The largest magnitude of the reals read so far (infinite after a NaN).
    [[nodiscard]] double largestMagnitude() const { return largest_; }
    /// A 32-bit float from a real; values beyond the float range become infinite rather than undefined.
    void real(float& value)
    {
        double d = 0.0;
        real(d);
        constexpr double maxFloat = std::numeric_limits<float>::max();
        if (d > maxFloat) {
            value = std::numeric_limits<float>::infinity();
        } else if (d < -maxFloat) {
            value = -std::numeric_limits<float>::infinity();
        } else {
            value = static_cast<float>(d);
        }
    }
    /// A 32-bit index, mostly below `count`, sometimes at or far beyond it.
    void index(std::uint32_t& i, std::size_t count) { i = static_cast<std::uint32_t>(anyIndex(count, 4)); }
    /// A 64-bit index, mostly below `count`, sometimes at or far beyond it (past 32 bits included).
    void index(std::uint64_t& i, std::size_t count) { i = anyIndex(count, 8); }

private:
    void decodeReal(double& value)
    {
        unsigned const tags = tame_ ? detail::kLatticeTags : detail::kWildTags;
        unsigned const tag = next() % tags;
        switch (tag) {
        case 0: value = static_cast<std::int8_t>(next()); return;
        case 1: value = static_cast<std::int16_t>(unsigned16()) / 256.0; return;
        case 2: value = static_cast<std::int16_t>(unsigned16()); return;
        default: break;
        }
        if (tag == detail::kRawTag) {
            std::uint64_t bits = 0;
            for (int i = 0; i < 8; ++i) {
                bits |= std::uint64_t{next()} << (8 * i);
            }
            std::memcpy(&value, &bits, sizeof value);
            return;
        }
        value = detail::kSpecials[tag - detail::kLatticeTags];
    }
    std::uint8_t next() { return position_ < size_ ? data_[position_++] : 0; }
    std::uint16_t unsigned16()
    {
        auto const low = next();
        return static_cast<std::uint16_t>(low | (next() << 8));
    }
    std::uint64_t unsignedBytes(int bytes)
    {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value |= std::uint64_t{next()} << (8 * i);
        }
        return value;
    }
    std::uint64_t anyIndex(std::size_t count, int bytes)
    {
        std::uint64_t const max = bytes == 4 ? std::numeric_limits<std::uint32_t>::max()
                                             : std::numeric_limits<std::uint64_t>::max();
        std::uint8_t const tag = next();
        if (tag < detail::kIndexSpecial) {
            return count > 0 ? tag % count : tag;
        }
        switch (tag) {
        case detail::kIndexOnePast: return count;
        case detail::kIndexBeyond: return count + 1 + next();
        case detail::kIndexMax: return max;
        case detail::kIndexRaw: return unsignedBytes(bytes);
        case detail::kIndexWide: {
            std::uint64_t const raw = unsignedBytes(bytes);
            return count > 0 ? raw % count : raw;
        }
        case detail::kIndexPast32Bits:
            if (bytes == 8) {
                return (std::uint64_t{1} << 32) + next();
            }
            return count;
        default: return count > 0 ? tag % count : tag;
        }
    }

    std::uint8_t const* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    bool tame_ = false;
    double largest_ = 0.0;
};

/// Writes a case as the bytes that FuzzInput reads back into the same case (used for the seed corpus).
class FuzzOutput {
public:
    static constexpr bool reading = false;

    /// The bytes written so far.
    std::vector<std::uint8_t> bytes;

    /// True when the values come from the tame lattice only.
    [[nodiscard]] bool tame() const { return tame_; }
    /// Must be called at the same place as on reading.
    void setTame(bool tame) { tame_ = tame; }

    void byte(std::uint8_t const& value) { bytes.push_back(value); }
    void flag(bool const& value) { bytes.push_back(value ? 1 : 0); }
    void count(std::size_t const& n, std::size_t max)
    {
        ZET_FUZZ_CHECK(n <= max && n <= 0xFFFF);
        if (n < detail::kCountWide) {
            bytes.push_back(static_cast<std::uint8_t>(n));
        } else {
            bytes.push_back(detail::kCountWide);
            unsignedBytes(n, 2);
        }
    }
    void relatedCount(std::size_t const& n, std::size_t reference, std::size_t max)
    {
        ZET_FUZZ_CHECK(n <= max);
        if (n == reference) {
            bytes.push_back(detail::kRelatedSame);
        } else if (n == 0) {
            bytes.push_back(detail::kRelatedNone);
        } else {
            bytes.push_back(detail::kRelatedAny);
            count(n, max);
        }
    }
    void real(double const& value)
    {
        if (std::nearbyint(value) == value && value >= -128 && value <= 127 && !detail::sameBits(value, -0.0)) {
            bytes.push_back(0);
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(value)));
            return;
        }
        double const scaled = value * 256.0;
        if (std::nearbyint(scaled) == scaled && scaled >= -32768 && scaled <= 32767 &&
            !detail::sameBits(value, -0.0)) {
            bytes.push_back(1);
            unsignedBytes(static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled)), 2);
            return;
        }
        if (std::nearbyint(value) == value && value >= -32768 && value <= 32767 && !detail::sameBits(value, -0.0)) {
            bytes.push_back(2);
            unsignedBytes(static_cast<std::uint16_t>(static_cast<std::int16_t>(value)), 2);
            return;
        }
        ZET_FUZZ_CHECK(!tame_); // a tame seed holds lattice values only
        for (std::size_t i = 0; i < detail::kSpecials.size(); ++i) {
            if (detail::sameBits(value, detail::kSpecials[i])) {
                bytes.push_back(static_cast<std::uint8_t>(detail::kLatticeTags + i));
                return;
            }
        }
        bytes.push_back(static_cast<std::uint8_t>(detail::kRawTag));
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof value);
        unsignedBytes(bits, 8);
    }
    void real(float const& value) { real(static_cast<double>(value)); }
    void index(std::uint32_t const& i, std::size_t count) { anyIndex(i, count, 4); }
    void index(std::uint64_t const& i, std::size_t count) { anyIndex(i, count, 8); }

private:
    void unsignedBytes(std::uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
    void anyIndex(std::uint64_t i, std::size_t count, int width)
    {
        if (i < count && i < detail::kIndexSpecial) {
            bytes.push_back(static_cast<std::uint8_t>(i));
        } else if (i < count) {
            bytes.push_back(detail::kIndexWide);
            unsignedBytes(i, width);
        } else {
            bytes.push_back(detail::kIndexRaw);
            unsignedBytes(i, width);
        }
    }

    bool tame_ = false;
};

// ---- Composite values, the same code for reading and writing -------------------------------------

/// A list of at most `max` elements, each visited by `each`.
template <typename Archive, typename T, typename Each>
void list(Archive& a, std::vector<T>& values, std::size_t max, Each&& each)
{
    std::size_t n = values.size();
    a.count(n, max);
    if constexpr (Archive::reading) {
        values.resize(n);
    }
    for (auto& value : values) {
        each(value);
    }
}

/// A list whose length is mostly that of a reference list (see relatedCount).
template <typename Archive, typename T, typename Each>
void relatedList(Archive& a, std::vector<T>& values, std::size_t reference, std::size_t max, Each&& each)
{
    std::size_t n = values.size();
    a.relatedCount(n, reference, max);
    if constexpr (Archive::reading) {
        values.resize(n);
    }
    for (auto& value : values) {
        each(value);
    }
}

/// An optional list whose length is mostly that of a reference list.
template <typename Archive, typename T, typename Each>
void optionalRelatedList(Archive& a, std::optional<std::vector<T>>& values, std::size_t reference, std::size_t max,
                         Each&& each)
{
    bool present = values.has_value();
    a.flag(present);
    if constexpr (Archive::reading) {
        // Filled aside and moved in: g++ 12 otherwise warns about the disengaged optional's vector.
        std::vector<T> read;
        if (present) {
            relatedList(a, read, reference, max, each);
            values = std::move(read);
        } else {
            values = std::nullopt;
        }
    } else if (present) {
        relatedList(a, *values, reference, max, each);
    }
}

template <typename Archive>
void point(Archive& a, math::_3d::Point& p)
{
    a.real(p.x);
    a.real(p.y);
    a.real(p.z);
}

template <typename Archive>
void vector(Archive& a, math::_3d::Vector& v)
{
    a.real(v.x);
    a.real(v.y);
    a.real(v.z);
}

template <typename Archive>
void point2(Archive& a, math::_2d::Point& p)
{
    a.real(p.x);
    a.real(p.y);
}

template <typename Archive>
void texCoord(Archive& a, generate::draw::TexCoord& t)
{
    a.real(t.u);
    a.real(t.v);
}

/// A matrix as the harnesses describe it: the identity, a scale per axis with a translation
/// (negative factors make mirrors), or all twelve values.
struct MatrixSpec {
    std::uint8_t kind = 0;           ///< 0 identity, 1 axis scales and translation, 2 twelve values
    std::array<double, 12> values{}; ///< kind 1: sx, sy, sz, tx, ty, tz; kind 2: storage order

    /// The matrix described.
    [[nodiscard]] math::_3d::Matrix matrix() const
    {
        switch (kind % 3) {
        case 1:
            return math::_3d::Matrix{std::array<double, 12>{values[0], 0, 0, 0, values[1], 0, 0, 0, values[2],
                                                            values[3], values[4], values[5]}};
        case 2: return math::_3d::Matrix{values};
        default: return {};
        }
    }
};

template <typename Archive>
void matrix(Archive& a, MatrixSpec& m)
{
    a.byte(m.kind);
    std::size_t const n = m.kind % 3 == 1 ? 6 : m.kind % 3 == 2 ? 12 : 0;
    for (std::size_t i = 0; i < n; ++i) {
        a.real(m.values[i]);
    }
}

/// Limits of a decoded polygonal set; small enough that GLU finishes every face quickly.
struct PolygonalLimits {
    std::size_t vertices = 48;
    std::size_t faces = 24;
    std::size_t loop = 20;
    std::size_t innerLoops = 3;
};

/// A loop of indices into a list of `count` vertices (out of range included).
template <typename Archive>
void loop(Archive& a, std::vector<std::uint32_t>& indices, std::size_t count, std::size_t max)
{
    list(a, indices, max, [&](std::uint32_t& i) { a.index(i, count); });
}

/// A polygonal set: vertices, normals and texture coordinates of related lengths, `sharpEdges`, and
/// faces whose loops index the vertices. No transformer.
template <typename Archive>
void polygonalFaceSet(Archive& a, generate::draw::PolygonalFaceSetOpenGL& s, PolygonalLimits const& limits = {})
{
    list(a, s.vertices, limits.vertices, [&](math::_3d::Point& p) { point(a, p); });
    std::size_t const n = s.vertices.size();
    relatedList(a, s.normals, n, limits.vertices + 1, [&](math::_3d::Vector& v) { vector(a, v); });
    optionalRelatedList(a, s.texCoords, n, limits.vertices + 1, [&](generate::draw::TexCoord& t) { texCoord(a, t); });
    a.flag(s.sharpEdges);
    list(a, s.faces, limits.faces, [&](generate::draw::PolygonFace& face) {
        loop(a, face.outerLoop, n, limits.loop);
        list(a, face.innerLoops, limits.innerLoops,
             [&](std::vector<std::uint32_t>& inner) { loop(a, inner, n, limits.loop); });
    });
}

/// The lists of an indexed, IFC-style triangle set as a host would hand them over.
struct IndexedLists {
    std::vector<math::_3d::Point> vertices;
    std::vector<std::uint64_t> vertexIndexMap;
    std::vector<math::_3d::Vector> normals;
    std::vector<generate::draw::TexCoord> texCoords;
    std::vector<std::uint64_t> texCoordIndexMap;
    std::vector<std::array<std::uint64_t, 3>> triangles;
};

/// Lists of related lengths; map entries and triangle corners mostly in range.
template <typename Archive>
void indexedLists(Archive& a, IndexedLists& s, std::size_t maxList = 64, std::size_t maxTriangles = 96)
{
    list(a, s.vertices, maxList, [&](math::_3d::Point& p) { point(a, p); });
    relatedList(a, s.vertexIndexMap, s.vertices.size(), maxList,
                [&](std::uint64_t& i) { a.index(i, s.vertices.size()); });
    std::size_t const pointNumbers = s.vertexIndexMap.empty() ? s.vertices.size() : s.vertexIndexMap.size();
    relatedList(a, s.normals, pointNumbers, maxList, [&](math::_3d::Vector& v) { vector(a, v); });
    relatedList(a, s.texCoords, pointNumbers, maxList, [&](generate::draw::TexCoord& t) { texCoord(a, t); });
    relatedList(a, s.texCoordIndexMap, pointNumbers, maxList,
                [&](std::uint64_t& i) { a.index(i, s.texCoords.size()); });
    list(a, s.triangles, maxTriangles, [&](std::array<std::uint64_t, 3>& t) {
        for (auto& corner : t) {
            a.index(corner, pointNumbers);
        }
    });
}

/// The bytes of a case, for the seed corpus.
template <typename Case>
std::vector<std::uint8_t> encode(Case c)
{
    FuzzOutput out;
    visit(out, c);
    // The bytes must read back into the same case: written again, they come out the same.
    FuzzInput in(out.bytes.data(), out.bytes.size());
    Case back;
    visit(in, back);
    FuzzOutput again;
    visit(again, back);
    ZET_FUZZ_CHECK(again.bytes == out.bytes);
    return std::move(out.bytes);
}

} // namespace zet::fuzz
