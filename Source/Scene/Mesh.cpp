/*
 * Builds checked float meshes from borrowed vertex lists and makes transformed copies of them.
 * Both meshOf and placed first fill complete, parallel lists and then hand them to keepUsable,
 * which drops bad triangles, renumbers the vertices and sets the bounds. A bad normal travels as
 * NaNs until that last step, so that list positions keep matching vertex indices in between.
 * Counts and flags gather in the caller's MeshStats, which is added to and not reset, so one
 * object can serve many meshes. The matrix tests tell a caller beforehand whether a transform
 * suits.
 */
#include "Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <tuple>

namespace zet::scene {

namespace {

using math::_3d::Matrix;
using math::_3d::Point;
using math::_3d::Vector;

// Marks a vertex without a triangle while keepUsable renumbers; new indices count up from 0 and
// stay below it.
constexpr std::uint32_t unused = std::numeric_limits<std::uint32_t>::max();
// Below this sine of the angle at a corner, a triangle's float corners tell no direction: its normal is noise.
constexpr double smallestSine = 1e-7;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

Vector vectorOf(std::array<float, 3> const& p)
{
    return {p[0], p[1], p[2]};
}

std::array<float, 3> floatsOf(Vector const& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// The unit vector along v in floats, or NaNs when v has no direction.
std::array<float, 3> unitOrNaN(Vector const& v)
{
    double const length = v.length();
    // Written as a negated comparison so that a NaN length is caught too. An infinite length would
    // give a factor of 0 and so no unit vector. The NaNs tell keepUsable to drop the triangles at
    // this vertex.
    if (!(length > 0.0) || !std::isfinite(length)) {
        return {notANumber, notANumber, notANumber};
    }
    return floatsOf(v * (1.0 / length));
}

bool hasArea(std::array<float, 3> const& a, std::array<float, 3> const& b, std::array<float, 3> const& c)
{
    Vector const e1 = vectorOf(b) - vectorOf(a);
    Vector const e2 = vectorOf(c) - vectorOf(a);
    // The cross product's length is |e1| |e2| times the sine of the angle at a, so the test does
    // not depend on the triangle's size. Edges of length 1 with a sine of 1e-8 give 1e-8, below
    // 1e-7, and fail; coincident corners give 0 > 0 and fail as well.
    double const cross = e1.cross(e2).length();
    return cross > smallestSine * e1.length() * e2.length(); // false for NaN as well
}

bool isFinite(std::array<float, 3> const& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Leaves out the triangles of zero area or with a corner without a normal, then the vertices no triangle uses,
// keeping the order of the rest, and sets the bounds.
void keepUsable(Mesh& mesh, MeshStats& stats)
{
    // Indices are used unchecked from here on: each must be below the vertex count, and each list
    // that is not empty must have one entry per vertex.
    bool const withNormals = !mesh.normals.empty();
    std::size_t kept = 0;
    std::size_t nonFinite = 0;
    for (auto const& t : mesh.triangles) {
        // Told apart from zero area: a corner beyond the floats' range is a fault of the numbers, not of the shape.
        if (!isFinite(mesh.positions[t[0]]) || !isFinite(mesh.positions[t[1]]) || !isFinite(mesh.positions[t[2]])) {
            ++nonFinite;
            continue;
        }
        bool usable = hasArea(mesh.positions[t[0]], mesh.positions[t[1]], mesh.positions[t[2]]);
        if (usable && withNormals) {
            usable = isFinite(mesh.normals[t[0]]) && isFinite(mesh.normals[t[1]]) && isFinite(mesh.normals[t[2]]);
        }
        if (usable) {
            // Compacts in place: kept never runs ahead of the triangle being read, so nothing
            // unread is overwritten.
            mesh.triangles[kept++] = t;
        }
    }
    stats.nonFiniteTriangles += nonFinite;
    // What is neither kept nor non-finite is degenerate: of 10 triangles with 7 kept and 1
    // non-finite, 2 are counted here.
    stats.degenerateTriangles += mesh.triangles.size() - kept - nonFinite;
    mesh.triangles.resize(kept);

    // Most meshes are small: their renumbering lives on the stack, not on the heap.
    constexpr std::size_t onStack = 512;
    std::array<std::uint32_t, onStack> small; // filled below as far as it is used
    std::vector<std::uint32_t> large;
    std::span<std::uint32_t> newIndex;
    if (mesh.positions.size() <= onStack) {
        newIndex = std::span<std::uint32_t>(small.data(), mesh.positions.size());
    } else {
        large.resize(mesh.positions.size());
        newIndex = large;
    }
    std::fill(newIndex.begin(), newIndex.end(), unused);
    for (auto const& t : mesh.triangles) {
        for (std::uint32_t const v : t) {
            // Here 0 only means "used"; the real number follows in the next loop, once all used
            // vertices are known.
            newIndex[v] = 0;
        }
    }
    std::uint32_t next = 0;
    // Going upwards keeps next at or below v, so an entry moves only onto one already dealt with.
    // With vertices 1 and 3 of five unused, 0, 2 and 4 become 0, 1 and 2.
    for (std::size_t v = 0; v < newIndex.size(); ++v) {
        if (newIndex[v] == unused) {
            continue;
        }
        newIndex[v] = next;
        mesh.positions[next] = mesh.positions[v];
        if (withNormals) {
            mesh.normals[next] = mesh.normals[v];
        }
        if (!mesh.texCoords.empty()) {
            mesh.texCoords[next] = mesh.texCoords[v];
        }
        if (!mesh.colors.empty()) {
            mesh.colors[next] = mesh.colors[v];
        }
        ++next;
    }
    // When no vertex was dropped, each new index equals the old one and the triangles can stay as
    // they are.
    if (next != mesh.positions.size()) {
        mesh.positions.resize(next);
        mesh.normals.resize(withNormals ? next : 0);
        mesh.texCoords.resize(mesh.texCoords.empty() ? 0 : next);
        mesh.colors.resize(mesh.colors.empty() ? 0 : next);
        for (auto& t : mesh.triangles) {
            t = {newIndex[t[0]], newIndex[t[1]], newIndex[t[2]]};
        }
    }
    // The mesh is kept as long as the scene: no room beyond its lists.
    mesh.positions.shrink_to_fit();
    mesh.normals.shrink_to_fit();
    mesh.texCoords.shrink_to_fit();
    mesh.colors.shrink_to_fit();
    mesh.triangles.shrink_to_fit();

    // Comes after the compaction, so that dropped vertices, which may be infinite or NaN, do not
    // affect the bounds.
    std::tie(mesh.low, mesh.high) = boundsOf(mesh.positions);
}

} // namespace

std::pair<std::array<float, 3>, std::array<float, 3>> boundsOf(std::span<std::array<float, 3> const> points)
{
    if (points.empty()) {
        return {};
    }
    // Starting from the first point and not from zero keeps the origin out of the bounds of points
    // that all lie to one side of it.
    std::array<float, 3> low = points[0];
    std::array<float, 3> high = points[0];
    for (auto const& p : points) {
        for (std::size_t k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], p[k]);
            high[k] = std::max(high[k], p[k]);
        }
    }
    return {low, high};
}

bool Mesh::translucentColors() const
{
    return std::any_of(colors.begin(), colors.end(), [](std::array<float, 4> const& c) { return c[3] < 1.0f; });
}

MeshView viewOf(generate::draw::TriangulatedFaceSetOpenGL const& faceSet)
{
    auto const& data = faceSet.vertexData;
    MeshView view;
    // The spans only borrow: the view must not outlive the lists it points into. Colours are left
    // empty, as this path sets none.
    view.vertices = data.vertices;
    if (data.normals) {
        view.normals = *data.normals;
    }
    if (data.texCoords) {
        view.texCoords = *data.texCoords;
    }
    view.triangles = faceSet.triangles;
    return view;
}

Mesh meshOf(MeshView const& view, Point const& origin, MeshStats& stats)
{
    std::size_t const vertexCount = view.vertices.size();
    Mesh mesh;
    bool const withNormals = !view.normals.empty() && view.normals.size() == vertexCount;
    // Or-ed with the old value so that a flag raised by an earlier mesh survives. An empty list
    // was never given and does not count as dropped.
    stats.droppedNormals = stats.droppedNormals || (!view.normals.empty() && !withNormals);
    bool const withTexCoords = !view.texCoords.empty() && view.texCoords.size() == vertexCount &&
                               std::all_of(view.texCoords.begin(), view.texCoords.end(),
                                           [](auto const& t) { return std::isfinite(t.u) && std::isfinite(t.v); });
    stats.droppedTexCoords = stats.droppedTexCoords || (!view.texCoords.empty() && !withTexCoords);
    bool const withColors = !view.colors.empty() && view.colors.size() == vertexCount;
    stats.droppedColors = stats.droppedColors || (!view.colors.empty() && !withColors);

    mesh.triangles.reserve(view.triangles.size());
    for (auto const& t : view.triangles) {
        // Must come before keepUsable, which looks up positions by these indices without a check
        // of its own.
        if (t[0] < vertexCount && t[1] < vertexCount && t[2] < vertexCount) {
            mesh.triangles.push_back(t);
        } else {
            ++stats.droppedTriangles;
        }
    }
    mesh.positions.reserve(vertexCount);
    for (Point const& p : view.vertices) {
        // Subtracting before rounding matters: near 5000000 neighbouring floats lie 0.5 apart, so
        // x = 5000000.125 would lose its fraction, while with an origin at 5000000 it becomes
        // 0.125 exactly.
        mesh.positions.push_back(floatsOf(p - origin));
    }
    if (withNormals) {
        mesh.normals.reserve(vertexCount);
        for (Vector const& n : view.normals) {
            // A normal without direction still gets an entry, since skipping it would shift all
            // later normals to the wrong vertices.
            mesh.normals.push_back(unitOrNaN(n));
        }
    }
    if (withTexCoords) {
        mesh.texCoords.assign(view.texCoords.begin(), view.texCoords.end());
    }
    if (withColors) {
        mesh.colors.reserve(vertexCount);
        for (auto color : view.colors) {
            for (float& c : color) {
                c = std::isnan(c) ? 1.0f : std::clamp(c, 0.0f, 1.0f);
            }
            mesh.colors.push_back(color);
        }
    }
    keepUsable(mesh, stats);
    return mesh;
}

bool mirrors(Matrix const& m)
{
    return m.determinant() < 0.0;
}

bool isPlaceable(Matrix const& m)
{
    if (!std::all_of(m.values.begin(), m.values.end(), [](double v) { return std::isfinite(v); })) {
        return false;
    }
    Vector const r0{m[0], m[1], m[2]};
    Vector const r1{m[3], m[4], m[5]};
    Vector const r2{m[6], m[7], m[8]};
    double const scale = r0.length() * r1.length() * r2.length();
    // Comparing with the product of the row lengths makes the test independent of scale: a uniform
    // scale of 0.001 has determinant 1e-9, but scale is 1e-9 too, so it passes. A zero row gives 0
    // > 0 and fails.
    return std::abs(m.determinant()) > 1e-12 * scale && std::isfinite(scale);
}

bool isTranslationRotationScale(Matrix const& m)
{
    Vector const rows[3] = {{m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], m[8]}};
    constexpr double rightAngle = 1e-6; // cosine
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = i + 1; j < 3; ++j) {
            // The dot product is the cosine times both lengths, so nothing need be divided and a
            // zero row passes. Rows (1, 0, 0) and (0.001, 1, 0) have a cosine of about 0.001 and
            // fail; the negated form makes NaN fail too.
            if (!(std::abs(rows[i].dot(rows[j])) <= rightAngle * rows[i].length() * rows[j].length())) {
                return false;
            }
        }
    }
    return true;
}

Mesh placed(Mesh const& mesh, Matrix const& m, MeshStats& stats)
{
    Mesh result;
    result.positions.reserve(mesh.positions.size());
    for (auto const& p : mesh.positions) {
        Point const q = Point{p[0], p[1], p[2]} * m;
        result.positions.push_back({static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z)});
    }
    if (!mesh.normals.empty()) {
        // The inverse transpose up to a positive factor: the cofactors of the 3×3 part, turned when it mirrors.
        Vector const a{m[0], m[1], m[2]};
        Vector const b{m[3], m[4], m[5]};
        Vector const c{m[6], m[7], m[8]};
        double const sign = mirrors(m) ? -1.0 : 1.0;
        // Only the direction counts, as unitOrNaN rescales the result, so there is no division by
        // the determinant. Stretching x by 2 gives bc = (1, 0, 0), ca = (0, 2, 0) and ab = (0, 0,
        // 2): a normal along (1, 1, 0) turns to (1, 2, 0), still at right angles to the stretched
        // surface.
        Vector const bc = b.cross(c) * sign;
        Vector const ca = c.cross(a) * sign;
        Vector const ab = a.cross(b) * sign;
        result.normals.reserve(mesh.normals.size());
        for (auto const& n : mesh.normals) {
            result.normals.push_back(unitOrNaN(bc * n[0] + ca * n[1] + ab * n[2]));
        }
    }
    result.texCoords = mesh.texCoords;
    result.colors = mesh.colors;
    result.triangles = mesh.triangles;
    if (mirrors(m)) {
        for (auto& t : result.triangles) {
            // Swapping two corners reverses the winding and leaves the first in place, the corner
            // at which hasArea measures the angle.
            std::swap(t[1], t[2]);
        }
    }
    // Rounding the mapped positions can flatten a triangle or overflow a float, so the checks run
    // again; this call also sets the bounds, which were not copied from the source mesh.
    keepUsable(result, stats);
    return result;
}

} // namespace zet::scene
