#pragma once

// What every harness shares besides the decoder: the report log, the tolerances a case runs with,
// and the invariants of the two renderer-ready face sets.

#include "FuzzInput.h"

#include "Core/Assert/Assert.h"
#include "Core/Math/Epsilon.h"
#include "Generate/Draw/PolygonalFaceSetOpenGL.h"
#include "Generate/Draw/TriangulatedFaceSetOpenGL.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zet::fuzz {

/// The seed corpus of a harness, defined by each harness; the replay driver writes it out.
std::vector<std::vector<std::uint8_t>> seeds();

/// One report, copied out of the views.
struct Report {
    std::string function;
    std::string message;
};

/// What the handler throws when a case asks for a host whose handler throws.
struct ThrownReport {};

/// Collects the reports of the current case. Reporting stays on (or off, as the case says) so that the
/// reporting paths run too, but nothing reaches standard error. With `throwing` the handler throws
/// ThrownReport after recording, as a host's handler may.
class ReportLog {
public:
    /// Starts a case; installs the handler on first use.
    static ReportLog& begin(bool enabled, bool throwing = false)
    {
        static ReportLog log;
        log.reports.clear();
        log.throwing = throwing;
        assert::Assert::setEnabled(enabled);
        return log;
    }

    /// How many reports came from `function`.
    [[nodiscard]] std::size_t countFrom(std::string_view function) const
    {
        return static_cast<std::size_t>(
            std::count_if(reports.begin(), reports.end(), [&](Report const& r) { return r.function == function; }));
    }
    /// Forgets the reports so far.
    void clear() { reports.clear(); }

    std::vector<Report> reports;

private:
    ReportLog()
    {
        assert::Assert::setHandler([this](assert::AssertInfo const& info) {
            // Every report names its message, its function and its source unit.
            ZET_FUZZ_CHECK(!info.message.empty() && !info.function.empty() && !info.file.empty());
            ZET_FUZZ_CHECK(info.kind == 0 && info.line > 0);
            if (reports.size() < 4096) {
                reports.push_back({std::string(info.function), std::string(info.message)});
            }
            if (throwing) {
                throw ThrownReport{};
            }
        });
    }
    bool throwing = false;
};

/// The tolerances a case runs with: the defaults, or values from a small table (zero included).
struct Tolerances {
    std::uint8_t length = 0;     ///< 0: default; otherwise an entry of the table
    std::uint8_t coordinate = 0; ///< 0: default; otherwise an entry of the table

    static constexpr std::array<double, 8> table{0.0, 0.0, 1e-12, 1e-9, 1e-6, 1e-4, 1e-2, 0.5};
};

template <typename Archive>
void tolerances(Archive& a, Tolerances& t)
{
    a.byte(t.length);
    a.byte(t.coordinate);
}

/// Sets the case's tolerances on this thread for its lifetime.
class ToleranceScope {
public:
    explicit ToleranceScope(Tolerances const& t)
        : length_(&math::Epsilon::length, pick(t.length, math::Epsilon{}.length)),
          coordinate_(&math::Epsilon::coordinate, pick(t.coordinate, math::Epsilon{}.coordinate))
    {
    }

private:
    static double pick(std::uint8_t entry, double fallback)
    {
        return entry % Tolerances::table.size() == 0 ? fallback : Tolerances::table[entry % Tolerances::table.size()];
    }
    math::Epsilon::Scope length_;
    math::Epsilon::Scope coordinate_;
};

/// Bitwise equality, so that NaN coordinates compare equal to themselves.
template <typename T>
bool sameBits(T const& a, T const& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <typename T>
bool sameBits(std::vector<T> const& a, std::vector<T> const& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

inline bool finite(generate::draw::TexCoord const& t)
{
    return std::isfinite(t.u) && std::isfinite(t.v);
}

inline bool allFinite(std::vector<generate::draw::TexCoord> const& list)
{
    return std::all_of(list.begin(), list.end(), [](auto const& t) { return finite(t); });
}

inline bool finite(math::_3d::Point const& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

/// True when every index of the face is below `count`.
inline bool inRange(generate::draw::PolygonFace const& face, std::size_t count)
{
    auto const below = [count](std::uint32_t i) { return i < count; };
    return std::all_of(face.outerLoop.begin(), face.outerLoop.end(), below) &&
           std::all_of(face.innerLoops.begin(), face.innerLoops.end(),
                       [&](auto const& loop) { return std::all_of(loop.begin(), loop.end(), below); });
}

/// Every triangle index below the vertex count; present normals and texture coordinates one per vertex.
inline void checkTriangulated(generate::draw::TriangulatedFaceSetOpenGL const& s)
{
    std::size_t const n = s.vertexData.vertices.size();
    for (auto const& t : s.triangles) {
        ZET_FUZZ_CHECK(t[0] < n && t[1] < n && t[2] < n);
    }
    if (s.vertexData.normals) {
        ZET_FUZZ_CHECK(s.vertexData.normals->size() == n);
    }
    if (s.vertexData.texCoords) {
        ZET_FUZZ_CHECK(s.vertexData.texCoords->size() == n);
    }
}

/// Every face index below the vertex count; normals empty or one per vertex; present texture
/// coordinates one per vertex.
inline void checkPolygonal(generate::draw::PolygonalFaceSetOpenGL const& s)
{
    std::size_t const n = s.vertices.size();
    for (auto const& face : s.faces) {
        ZET_FUZZ_CHECK(inRange(face, n));
    }
    ZET_FUZZ_CHECK(s.normals.empty() || s.normals.size() == n);
    if (s.texCoords) {
        ZET_FUZZ_CHECK(s.texCoords->size() == n);
    }
}

/// True when the polygonal set is consistent in the sense of checkPolygonal.
inline bool consistent(generate::draw::PolygonalFaceSetOpenGL const& s)
{
    std::size_t const n = s.vertices.size();
    return std::all_of(s.faces.begin(), s.faces.end(), [n](auto const& f) { return inRange(f, n); }) &&
           (s.normals.empty() || s.normals.size() == n) && (!s.texCoords || s.texCoords->size() == n);
}

} // namespace zet::fuzz
