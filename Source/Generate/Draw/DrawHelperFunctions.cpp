#include "Generate/Draw/DrawHelperFunctions.h"

#include "Core/Assert/Report.h"
#include "Core/Math/3D/Matrix3D.h"
#include "Core/Math/3D/VectorRulesPrivate.h"
#include "Core/Math/Epsilon.h"
#include "Generate/Draw/TextureCoordsCalculateHelper.h"
#include "Generate/Draw/TextureCoordsCalculateHelperPrivate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zet::generate::draw {
namespace {

using math::_3d::Point;
using math::_3d::Vector;

// ---------------------------------------------------------------------------------------------
// Orientation

enum class PolygonOrientation : std::int32_t { Clockwise = 0, CounterClockwise = 1 };

bool tryPointListPolygonHasOrientation(std::vector<math::_2d::Point> const& points,
                                       PolygonOrientation const& orientation)
{
    try {
        std::size_t const count = points.size();
        if (count < 3) {
            throw std::invalid_argument("We need at least three points!");
        }
        // Twice the signed area, starting with the closing edge. No tolerance: a zero or NaN sum
        // reads as counter-clockwise.
        double twiceArea = 0.0;
        math::_2d::Point const* previous = &points[count - 1];
        for (auto const& current : points) {
            twiceArea += previous->x * current.y - current.x * previous->y;
            previous = &current;
        }
        auto const actual = twiceArea < 0.0 ? PolygonOrientation::Clockwise : PolygonOrientation::CounterClockwise;
        return actual == orientation;
    } catch (std::exception const& error) {
        ZET_REPORT(error.what(), "zet::generate::draw::tryPointListPolygonHasOrientation");
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Normals

Vector const& zeroVector()
{
    static Vector const zero{0.0, 0.0, 0.0};
    return zero;
}

void reportInvalidFace()
{
    ZET_REPORT("invalid face", "zet::generate::draw::calculateNormals");
}

// The functions below take the calling thread's tolerance record, fetched once per call of the public
// function, and read its fields at every use.

// The unit normal of the turn P, Q, R; zero when it has no direction.
Vector faceNormal(std::vector<Point> const& vertices, std::uint32_t i0, std::uint32_t i1, std::uint32_t i2,
                  math::Epsilon const& tolerances)
{
    Point const& p = vertices[i0];
    Vector const a = vertices[i1] - p;
    Vector const b = vertices[i2] - p;
    return math::_3d::normalizedWithin(a.cross(b), tolerances.length).value_or(zeroVector());
}

// Vectors that cannot be normalised (zero, non-finite) stay as they are.
void normalizeAll(std::vector<Vector>& normals, math::Epsilon const& tolerances)
{
    for (auto& normal : normals) {
        if (auto const unit = math::_3d::normalizedWithin(normal, tolerances.length)) {
            normal = *unit;
        }
    }
}

bool allBelow(std::span<std::uint32_t const> loop, std::size_t vertexCount)
{
    for (std::uint32_t const index : loop) {
        if (index >= vertexCount) {
            return false;
        }
    }
    return true;
}

// A polygonal face is usable when it has a turn to take its normal from and every index names a
// vertex that existed when the call began.
bool isUsableFace(PolygonFace const& face, std::size_t vertexCount)
{
    if (face.outerLoop.size() < 3 || !allBelow(face.outerLoop, vertexCount)) {
        return false;
    }
    for (auto const& inner : face.innerLoops) {
        if (!allBelow(inner, vertexCount)) {
            return false;
        }
    }
    return true;
}

// Sharp edges: each vertex index carries the normal of the first face that claimed it; a face of
// another normal gets its own copy of the vertex. The claimed flags and the accumulator grow with the
// vertex list, so all three stay the same length. At the first copy every list is reserved for the most
// copies the faces can ask for (one per index slot), so copies never move the lists again and a set that
// needs none keeps its storage; room that no copy takes is never touched.
class SharpCorners {
public:
    // `texCoords` is extended with the copies when it is not null (a list of one entry per vertex).
    // `slotCount` is the number of index slots of the faces.
    SharpCorners(std::vector<Point>& vertices, std::vector<Vector>& normals, std::vector<TexCoord>* texCoords,
                 std::size_t slotCount, math::Epsilon const& tolerances)
        : vertices_(vertices), normals_(normals), texCoords_(texCoords), tolerances_(tolerances),
          // Vertex indices are 32-bit: no more vertices than they can name.
          most_(static_cast<std::size_t>(
              std::min<std::uint64_t>(std::uint64_t{vertices.size()} + slotCount,
                                      std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1))),
          claimed_(vertices.size(), 0)
    {
    }

    void claim(std::uint32_t& slot, Vector const& normal)
    {
        std::uint32_t const index = slot;
        Vector& held = normals_[index];
        if (claimed_[index] == 0) {
            held = normal;
            claimed_[index] = 1;
        } else if (math::_3d::isEqualWithin(held, normal, tolerances_.coordinate)) {
            // The face shares the vertex.
        } else if (math::_3d::isEqualWithin(held, zeroVector(), tolerances_.coordinate)) {
            // Claimed by a degenerate face: a real normal takes the vertex over.
            held = normal;
        } else {
            // The copy is claimed as it is made.
            slot = appendCopyOf(index, normal);
        }
    }

private:
    // The rare path, kept out of line so that the per-slot test stays small enough to inline.
    [[gnu::noinline]] std::uint32_t appendCopyOf(std::uint32_t index, Vector const& normal)
    {
        if (!reserved_) {
            vertices_.reserve(most_);
            normals_.reserve(most_);
            claimed_.reserve(most_);
            if (texCoords_ != nullptr) {
                texCoords_->reserve(most_);
            }
            reserved_ = true;
        }
        // Copied through locals: push_back would otherwise read from the storage it may reallocate.
        Point const position = vertices_[index];
        vertices_.push_back(position);
        normals_.push_back(normal);
        claimed_.push_back(1);
        if (texCoords_ != nullptr) {
            TexCoord const texCoord = (*texCoords_)[index];
            texCoords_->push_back(texCoord);
        }
        return static_cast<std::uint32_t>(vertices_.size() - 1);
    }

    std::vector<Point>& vertices_;
    std::vector<Vector>& normals_;
    std::vector<TexCoord>* texCoords_;
    math::Epsilon const& tolerances_;
    std::size_t most_;
    std::vector<std::uint8_t> claimed_;
    bool reserved_ = false;
};

// The texture coordinates the copies of a sharp split should extend: only a list that already has
// one entry per vertex, so that it keeps that property.
std::vector<TexCoord>* parallelTexCoords(std::optional<std::vector<TexCoord>>& texCoords, std::size_t vertexCount)
{
    return texCoords && texCoords->size() == vertexCount ? &*texCoords : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Cylinder

// Vertex indices are 32-bit, and so is the counter over both rings: 2n must fit.
constexpr std::uint64_t maxCylinderSegments = std::numeric_limits<std::uint32_t>::max() / 2;

} // namespace

bool isCounterClockwisePolygon(std::vector<math::_2d::Point> const& points)
{
    return tryPointListPolygonHasOrientation(points, PolygonOrientation::CounterClockwise);
}

bool isClockwisePolygon(std::vector<math::_2d::Point> const& points)
{
    return tryPointListPolygonHasOrientation(points, PolygonOrientation::Clockwise);
}

void calculateNormals(TriangulatedFaceSetOpenGL& faceSet)
{
    auto& data = faceSet.vertexData;
    if (data.normals) {
        return;
    }
    std::size_t const vertexCount = data.vertices.size();
    math::Epsilon const& tolerances = math::Epsilon::current();
    std::vector<Vector> accumulator;
    if (faceSet.sharpEdges) {
        // The vertex list is taken out and put back rather than copied.
        std::vector<Point> vertices = std::move(data.vertices);
        accumulator.assign(vertexCount, zeroVector());
        SharpCorners corners(vertices, accumulator, parallelTexCoords(data.texCoords, vertexCount),
                             3 * faceSet.triangles.size(), tolerances);
        for (auto& triangle : faceSet.triangles) {
            if (!allBelow(triangle, vertexCount)) {
                reportInvalidFace();
                continue;
            }
            Vector const normal = faceNormal(vertices, triangle[0], triangle[1], triangle[2], tolerances);
            for (auto& slot : triangle) {
                corners.claim(slot, normal);
            }
        }
        data.vertices = std::move(vertices);
    } else {
        accumulator.assign(vertexCount, zeroVector());
        for (auto const& triangle : faceSet.triangles) {
            if (!allBelow(triangle, vertexCount)) {
                reportInvalidFace();
                continue;
            }
            Vector const normal = faceNormal(data.vertices, triangle[0], triangle[1], triangle[2], tolerances);
            for (std::uint32_t const index : triangle) {
                accumulator[index] += normal;
            }
        }
    }
    // Sharp normals are unit or zero already; the pass leaves them as they are.
    normalizeAll(accumulator, tolerances);
    data.normals = std::move(accumulator);
}

void calculateNormals(PolygonalFaceSetOpenGL& faceSet)
{
    std::size_t const vertexCount = faceSet.vertices.size();
    math::Epsilon const& tolerances = math::Epsilon::current();
    faceSet.normals.assign(vertexCount, zeroVector());

    if (faceSet.sharpEdges) {
        std::size_t slotCount = 0;
        for (auto const& face : faceSet.faces) {
            slotCount += face.outerLoop.size();
            for (auto const& inner : face.innerLoops) {
                slotCount += inner.size();
            }
        }
        SharpCorners corners(faceSet.vertices, faceSet.normals, parallelTexCoords(faceSet.texCoords, vertexCount),
                             slotCount, tolerances);
        for (auto& face : faceSet.faces) {
            if (!isUsableFace(face, vertexCount)) {
                reportInvalidFace();
                continue;
            }
            auto& outer = face.outerLoop;
            Vector const normal = faceNormal(faceSet.vertices, outer[0], outer[1], outer[2], tolerances);
            for (auto& slot : outer) {
                corners.claim(slot, normal);
            }
            for (auto& inner : face.innerLoops) {
                for (auto& slot : inner) {
                    corners.claim(slot, normal);
                }
            }
        }
        return;
    }

    auto& accumulator = faceSet.normals;
    for (auto const& face : faceSet.faces) {
        if (!isUsableFace(face, vertexCount)) {
            reportInvalidFace();
            continue;
        }
        auto const& outer = face.outerLoop;
        Vector const normal = faceNormal(faceSet.vertices, outer[0], outer[1], outer[2], tolerances);
        for (std::uint32_t const index : outer) {
            accumulator[index] += normal;
        }
        for (auto const& inner : face.innerLoops) {
            for (std::uint32_t const index : inner) {
                accumulator[index] += normal;
            }
        }
    }
    normalizeAll(accumulator, tolerances);
}

PolygonalFaceSetOpenGL generateNonCappedCylinder(double radius, math::_3d::Vector const& axis,
                                                 math::CurveDiscretization discretization,
                                                 math::_3d::Point const& origin)
{
    std::uint64_t const segments = discretization.numberOfCircleSegments(radius);
    double const height = axis.length();
    double const lengthTolerance = math::Epsilon::current().length;
    // Written as "not greater" so that a NaN length or radius is reported too.
    if (!(height > lengthTolerance)) {
        ZET_REPORT("Scaled axis needs to be non-zero", "zet::generate::draw::generateNonCappedCylinder");
    }
    if (!(std::abs(radius) > lengthTolerance)) {
        ZET_REPORT("Radius needs to be non-zero", "zet::generate::draw::generateNonCappedCylinder");
    }

    PolygonalFaceSetOpenGL cylinder;
    cylinder.texCoordsTransformer = &textureCoordsCalculateHelper::transformCylindricalTextureCoordinates;
    auto& texCoords = cylinder.texCoords.emplace();

    Vector const unitAxis = axis / height;
    if (segments > maxCylinderSegments) {
        ZET_REPORT("Too many segments for 32-bit vertex indices", "zet::generate::draw::generateNonCappedCylinder");
        return cylinder;
    }
    auto const n = static_cast<std::uint32_t>(segments);
    std::uint32_t const vertexCount = 2 * n;
    cylinder.vertices.reserve(vertexCount);
    cylinder.normals.reserve(vertexCount);
    texCoords.reserve(vertexCount);

    // Only an upward (or zero) axis takes the shortcut: a downward one goes through the frame, so
    // that the tube runs from origin to origin + axis like every other.
    bool const upright = std::abs(axis.x) <= lengthTolerance && std::abs(axis.y) <= lengthTolerance &&
                         (axis.z > 0.0 || !(height > lengthTolerance));
    math::_3d::Matrix placement;
    if (!upright) {
        math::_3d::Matrix translation = textureCoordsCalculateHelper::identityMatrix();
        translation[9] = origin.x;
        translation[10] = origin.y;
        translation[11] = origin.z;
        placement = math::_3d::Matrix(Point{0.0, 0.0, 0.0}, Vector{1.0, 0.0, 0.0}, unitAxis) * translation;
    }

    constexpr double fullTurn = 6.283185307179586;
    double const step = fullTurn / static_cast<double>(n);
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        // The top ring continues the count, so its angles run on from a full turn.
        double const angle = static_cast<double>(i) * step;
        double const sine = std::sin(angle);
        double const cosine = std::cos(angle);
        Point const local{sine * radius, cosine * radius, i < n ? 0.0 : height};
        // The radial direction itself rather than the offset over the radius, which a zero radius
        // would leave undefined.
        Vector const radial{sine, cosine, 0.0};

        Point const vertex = upright ? origin + local.asVector() : local * placement;
        Vector const normal = upright ? radial : radial * placement;
        cylinder.vertices.push_back(vertex);
        cylinder.normals.push_back(normal);
        // Based at origin, so the coordinates of a tube do not depend on where it stands.
        texCoords.push_back(
            textureCoordsCalculateHelper::generateCylindricalTextureCoordinate(vertex, normal, origin, axis, radius));
    }

    cylinder.faces.reserve(n);
    for (std::uint32_t j = 0; j < n; ++j) {
        std::uint32_t const next = (j + 1) % n;
        cylinder.faces.emplace_back(std::vector<std::uint32_t>{j, j + n, next + n, next});
    }
    return cylinder;
}

void mergeSharpAndSoftEdgeFaceSet(PolygonalFaceSetOpenGL& first, PolygonalFaceSetOpenGL& second)
{
    calculateNormals(first);
    if (&first == &second) {
        // A set already holds its own faces; appending them while reading them is not possible.
        first.sharpEdges = false;
        return;
    }
    calculateNormals(second);

    std::size_t const sourceCount = second.vertices.size();
    // Which first-set vertex each second-set vertex was copied to. The index 2^32 - 1 marks "not yet
    // copied"; it would only be a real index in a set that already fills the whole index range.
    constexpr std::uint32_t notCopied = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> copyOf(sourceCount, notCopied);

    std::vector<TexCoord>* targetTexCoords = first.texCoords ? &*first.texCoords : nullptr;
    std::vector<TexCoord> const* sourceTexCoords = second.texCoords ? &*second.texCoords : nullptr;

    first.faces.reserve(first.faces.size() + second.faces.size());
    first.vertices.reserve(first.vertices.size() + sourceCount);
    first.normals.reserve(first.normals.size() + sourceCount);
    if (targetTexCoords != nullptr) {
        targetTexCoords->reserve(targetTexCoords->size() + sourceCount);
    }

    auto translate = [&](std::vector<std::uint32_t> const& source, std::vector<std::uint32_t>& target) {
        target.reserve(source.size());
        for (std::uint32_t const index : source) {
            if (index >= sourceCount) {
                // Names no vertex of the second set: there is nothing to carry over.
                continue;
            }
            if (copyOf[index] == notCopied) {
                copyOf[index] = static_cast<std::uint32_t>(first.vertices.size());
                first.vertices.push_back(second.vertices[index]);
                first.normals.push_back(second.normals[index]);
                if (targetTexCoords != nullptr) {
                    bool const carried = sourceTexCoords != nullptr && index < sourceTexCoords->size();
                    targetTexCoords->push_back(carried ? (*sourceTexCoords)[index] : TexCoord{0.0f, 0.0f});
                }
            }
            target.push_back(copyOf[index]);
        }
    };

    for (auto const& source : second.faces) {
        PolygonFace face;
        translate(source.outerLoop, face.outerLoop);
        face.innerLoops.resize(source.innerLoops.size());
        for (std::size_t i = 0; i < source.innerLoops.size(); ++i) {
            translate(source.innerLoops[i], face.innerLoops[i]);
        }
        first.faces.push_back(std::move(face));
    }
    first.sharpEdges = false;
}

} // namespace zet::generate::draw
