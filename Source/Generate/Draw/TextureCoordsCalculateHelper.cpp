/*
 * Computes texture coordinates for meshes by projecting points onto a plane, by winding them round
 * a cylinder, or by laying each polygon flat in its own plane. In the planar and cylindrical space
 * routes a matrix first takes a point into the texture's frame, its coordinates there become u and
 * v, and the doubles are narrowed to floats at the end. Fitting modes divide by an extent, which
 * is first tested against the current tolerances. The planar and cylindrical updates add one
 * coordinate per existing vertex, whereas the wrapping update rebuilds the whole set with separate
 * vertices for each face.
 */
#include "Generate/Draw/TextureCoordsCalculateHelper.h"

#include "Core/Assert/Report.h"
#include "Core/Math/2D/PointFactory2D.h"
#include "Core/Math/3D/MatrixFactory3D.h"
#include "Core/Math/Epsilon.h"
#include "Generate/Draw/TextureCoordsCalculateHelperPrivate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

namespace zet::generate::draw::textureCoordsCalculateHelper {

using math::Epsilon;
namespace _2d = math::_2d;
namespace _3d = math::_3d;

namespace {

constexpr double twoPi = 6.283185307179586;
constexpr _3d::Point origin{};

_3d::Vector const& xAxis()
{
    static _3d::Vector const axis{1.0, 0.0, 0.0};
    return axis;
}

// Coordinates are computed in doubles; beyond the float range the conversion would give an
// infinity, so a finite value is kept finite. NaN stays NaN.
float toFloat(double value)
{
    // An infinity is clamped as well: 1e300 and +infinity both become the largest float.
    constexpr double largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -largest, largest));
}

TexCoord toTexCoord(double u, double v)
{
    return {toFloat(u), toFloat(v)};
}

// a / |a|, or the zero vector when |a| is too small to divide by.
_3d::Vector unitOrZero(_3d::Vector const& a)
{
    double const length = a.length();
    // The negated comparison also catches a NaN length. An infinite length has to be refused too,
    // since its reciprocal is 0 and 0 times an infinite component is NaN.
    if (!(length > Epsilon::current().length) || !std::isfinite(length)) {
        return {};
    }
    return a * (1.0 / length);
}

// A bounds extent that can be divided by: finite and above the length tolerance.
bool isUsableExtent(double extent)
{
    return std::isfinite(extent) && std::abs(extent) > Epsilon::current().length;
}

} // namespace

// ---- shared pieces -------------------------------------------------------------------------------------

_3d::Matrix const& identityMatrix()
{
    static _3d::Matrix const identity;
    return identity;
}

// Entry i of the result belongs to points[i]. The list is cleared but keeps its capacity, so a
// caller that passes the same one for loop after loop saves allocations.
void projectOntoPlane(std::vector<_3d::Point> const& points, _3d::Matrix const& matrix, std::vector<_2d::Point>& out)
{
    out.clear();
    out.reserve(points.size());
    for (auto const& p : points) {
        out.push_back(_2d::PointFactory::fromPoint(p * matrix));
    }
}

std::vector<_2d::Point> projectOntoPlane(std::vector<_3d::Point> const& points, _3d::Matrix const& matrix)
{
    std::vector<_2d::Point> out;
    projectOntoPlane(points, matrix, out);
    return out;
}

_2d::Bounding boundsOf(std::vector<_2d::Point> const& points)
{
    // With no points the default bounds come back unchanged, so callers test the extents before
    // dividing by them.
    _2d::Bounding bounds;
    for (auto const& p : points) {
        bounds = bounds.grownBy(p);
    }
    return bounds;
}

// ---- scale to fit and the polygon texture matrix ------------------------------------------------------

std::vector<TexCoord> getScaleToFitTextureCoords(std::vector<_3d::Point> const& points,
                                                 std::optional<_3d::Matrix> const& matrix)
{
    // A given matrix must already lead from space to the plane and is used as it is. Otherwise the
    // frame found from the points leads from the plane to space, hence the inverse; when no frame
    // can be found, the identity makes this a plain projection along z.
    _3d::Matrix const toPlane =
        matrix ? *matrix : _3d::MatrixFactory::fromPoints(points).value_or(identityMatrix()).inverse();
    std::vector<_2d::Point> const projected = projectOntoPlane(points, toPlane);
    _2d::Bounding const bounds = boundsOf(projected);
    double const width = bounds.upperRight.x - bounds.lowerLeft.x;
    double const height = bounds.upperRight.y - bounds.lowerLeft.y;

    // One unusable extent is enough to give every point (0, 0), so points on a line along x do not
    // get a u either. The result still has one entry per point.
    if (!isUsableExtent(width) || !isUsableExtent(height)) {
        return std::vector<TexCoord>(points.size(), TexCoord{0.0f, 0.0f});
    }
    std::vector<TexCoord> result;
    result.reserve(projected.size());
    for (auto const& p : projected) {
        // With bounds from 2 to 6 in x, a point at x = 3 gets u = (3 - 2) / 4 = 0.25; the bounds
        // themselves land on 0 and 1.
        result.push_back(toTexCoord((p.x - bounds.lowerLeft.x) / width, (p.y - bounds.lowerLeft.y) / height));
    }
    return result;
}

// Gives the matrix that turns the polygon so that its first real edge runs along u, and with
// scaleToFit also shifts and scales it into 0 to 1. There is no result for fewer than three
// points, for points that all coincide, or for a fit without a usable width and height.
std::optional<_2d::Matrix> getTextureCoordsMatrixFromPolygon(std::vector<_2d::Point> const& points, bool scaleToFit)
{
    if (points.size() < 3) {
        return std::nullopt;
    }
    double const coordinateTolerance = Epsilon::current().coordinate;
    // Written as a negation so that a NaN difference counts as different.
    auto const differs = [&](_2d::Point const& p) {
        _2d::Vector const d = p - points.front();
        return !(std::abs(d.x) <= coordinateTolerance && std::abs(d.y) <= coordinateTolerance);
    };
    // Repeated points at the start are passed over, because they give no direction.
    auto const second = std::find_if(points.begin() + 1, points.end(), differs);
    if (second == points.end()) {
        return std::nullopt;
    }

    _2d::Vector direction = *second - points.front();
    double const length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    if (length > Epsilon::current().length) {
        direction = {direction.x / length, direction.y / length};
    }
    // The direction turned a quarter counter-clockwise: (1, 0) gives (0, 1).
    _2d::Vector const perpendicular{-direction.y, direction.x};
    // About the origin, not the first point: the caller's texture origin stays where it is.
    _2d::Matrix m = _2d::Matrix(_2d::Point{0.0, 0.0}, direction, perpendicular).inverse();
    if (!scaleToFit) {
        return m;
    }

    // The bounds are taken after the rotation, since the fit must hold along the turned axes and
    // not along the original x and y.
    _2d::Bounding bounds;
    for (auto const& p : points) {
        bounds = bounds.grownBy(p * m);
    }
    double const width = bounds.upperRight.x - bounds.lowerLeft.x;
    double const height = bounds.upperRight.y - bounds.lowerLeft.y;
    // Points on one line have no extent across it; a fit would divide by zero.
    if (!isUsableExtent(width) || !isUsableExtent(height)) {
        return std::nullopt;
    }
    double const sx = 1.0 / width;
    double const sy = 1.0 / height;
    // Appended, so the scaling acts on the already rotated coordinates; applied before the
    // rotation it would skew the result.
    m.scale(sx, sy, math::MatrixMultiplyOrder::Append);
    // The rotation is about the origin and has no shift of its own, so these entries can simply be
    // set. The shift comes after the scaling and must be scaled too: for x from 2 to 6, sx is 0.25
    // and the shift -0.5, which takes 2 to 0 and 6 to 1.
    m[4] = (0.0 - bounds.lowerLeft.x) * sx;
    m[5] = (0.0 - bounds.lowerLeft.y) * sy;
    return m;
}

// ---- planar --------------------------------------------------------------------------------------------

std::vector<TexCoord> getPlanarTextureCoords(std::vector<_3d::Point> const& points, _3d::Matrix matrix, bool scaleToFit)
{
    if (scaleToFit) {
        // The matrix arrives as a filled optional, so no plane is derived from the points.
        return getScaleToFitTextureCoords(points, matrix);
    }
    std::vector<TexCoord> result;
    result.reserve(points.size());
    for (auto const& p : points) {
        // The mapped z is the distance from the texture plane and is dropped.
        _3d::Point const mapped = p * matrix;
        result.push_back(toTexCoord(mapped.x, mapped.y));
    }
    return result;
}

namespace {

void storePlanarTextureCoords(std::optional<std::vector<TexCoord>>& target, std::vector<_3d::Point> const& vertices,
                              _3d::Matrix const& matrix, bool scaleToFit)
{
    // The report does not end the update: if it returns, the old coordinates are replaced below.
    if (target) {
        ZET_REPORT("Texture coords already set",
                   "zet::generate::draw::textureCoordsCalculateHelper::updateWithPlanarTextureSpace");
    }
    target = getPlanarTextureCoords(vertices, matrix, scaleToFit);
}

// Scales a point by (su, sv, 1) and then maps it into the texture frame.
_3d::Matrix planarTextureSpace(_3d::Point const& origin_, _3d::Vector const& xDirection, _3d::Vector const& zDirection,
                               double su, double sv)
{
    // The frame is used as built, not inverted, unlike the frames that are found from points.
    _3d::Matrix const frame(origin_, xDirection, zDirection);
    _3d::Matrix scale = identityMatrix();
    // Entries 0, 4 and 8 are the diagonal. With su = 2 and sv = 3 the point (1, 1, 0) becomes (2,
    // 3, 0) before the frame is applied.
    scale[0] = su;
    scale[4] = sv;
    scale[8] = 1.0;
    return scale * frame;
}

} // namespace

void updateWithPlanarTextureSpace(TriangulatedFaceSetOpenGL& faceSet, _3d::Matrix const& matrix, bool scaleToFit)
{
    // The list is stored directly in the vertex data; it has one entry per vertex by the way it is
    // computed.
    storePlanarTextureCoords(faceSet.vertexData.texCoords, faceSet.vertexData.vertices, matrix, scaleToFit);
}

void updateWithPlanarTextureSpace(PolygonalFaceSetOpenGL& faceSet, _3d::Matrix const& matrix, bool scaleToFit)
{
    storePlanarTextureCoords(faceSet.texCoords, faceSet.vertices, matrix, scaleToFit);
}

void updateWithPlanarTextureSpace(TriangulatedFaceSetOpenGL& faceSet, _3d::Point const& origin_,
                                  _3d::Vector const& xDirection, _3d::Vector const& zDirection, double su, double sv,
                                  bool scaleToFit)
{
    updateWithPlanarTextureSpace(faceSet, planarTextureSpace(origin_, xDirection, zDirection, su, sv), scaleToFit);
}

void updateWithPlanarTextureSpace(PolygonalFaceSetOpenGL& faceSet, _3d::Point const& origin_,
                                  _3d::Vector const& xDirection, _3d::Vector const& zDirection, double su, double sv,
                                  bool scaleToFit)
{
    updateWithPlanarTextureSpace(faceSet, planarTextureSpace(origin_, xDirection, zDirection, su, sv), scaleToFit);
}

// ---- cylindrical ---------------------------------------------------------------------------------------

TexCoord getCylindricalTextureCoord(_3d::Point const& point, CylindricalTextureSpace const& space, bool scaleToFit)
{
    // In the frame of the space the cylinder's axis is z, so x and y give the angle and z the
    // height.
    _3d::Point const p = point * space.matrix;
    double const lengthTolerance = Epsilon::current().length;
    // A point just below the seam keeps a fraction at or below 0 rather than jumping to just below 1.
    bool const nearSeam = p.x > 0.0 && p.y < 0.0 && !(std::abs(p.y) > lengthTolerance);

    // The scale applies in both modes, the divisor only when fitting: z = 3 with vScale 2 gives v
    // = 6, and a vFitDivisor of 12 then makes it 0.5.
    double v = p.z * space.vScale;
    if (scaleToFit) {
        // A zero divisor would give an infinity; such a space has no extent to fit v to.
        v = std::abs(space.vFitDivisor) > lengthTolerance ? v / space.vFitDivisor : 0.0;
    }

    // Setting z to 0 leaves the pure angle round the axis. The inner angle does not tell the two
    // sides of the x axis apart, so the sign of y has to settle that below.
    double theta = (_3d::Point{p.x, p.y, 0.0} - origin).innerAngle(xAxis()).value;
    if (nearSeam) {
        theta = -theta;
    }
    // For y below 0 the angle is counted on past the half turn: (0, 1) gives 0.25 and (0, -1)
    // gives 1 - 0.25 = 0.75. Near the seam the negated angle gives a value just under 0, which
    // keeps a face that ends there from stretching back over the whole texture.
    double const fraction = (p.y < 0.0 && !nearSeam) ? 1.0 - theta / twoPi : theta / twoPi;
    // The fitting mode maps the full turn as the ordinary mode does; only uScale is left out.
    double const u = scaleToFit ? fraction : fraction * space.uScale;
    return toTexCoord(u, v);
}

std::vector<TexCoord> getCylindricalTextureCoords(std::vector<_3d::Point> const& points,
                                                  CylindricalTextureSpace const& space, bool scaleToFit)
{
    std::vector<TexCoord> result;
    result.reserve(points.size());
    for (auto const& p : points) {
        result.push_back(getCylindricalTextureCoord(p, space, scaleToFit));
    }
    return result;
}

void updateWithCylindricalTextureSpace(TriangulatedFaceSetOpenGL& faceSet, CylindricalTextureSpace const& space,
                                       bool scaleToFit)
{
    faceSet.vertexData.setTexCoords(getCylindricalTextureCoords(faceSet.vertexData.vertices, space, scaleToFit));
}

void updateWithCylindricalTextureSpace(PolygonalFaceSetOpenGL& faceSet, CylindricalTextureSpace const& space,
                                       bool scaleToFit)
{
    // Earlier coordinates are replaced without a report, unlike in the planar update.
    faceSet.texCoords = getCylindricalTextureCoords(faceSet.vertices, space, scaleToFit);
}

// Treats a point as lying on the side or on an end cap of the cylinder, judged by its normal,
// which must have unit length for the test to hold. The axis argument carries the cylinder's
// length as well as its direction, as the centre lies half of it away from the base.
TexCoord generateCylindricalTextureCoordinate(_3d::Point const& point, _3d::Vector const& normal,
                                              _3d::Point const& base, _3d::Vector const& axis, double scale)
{
    _3d::Vector const direction = unitOrZero(axis);
    // Only the centre's x and y are needed: the angle is taken in the point's own x-y plane.
    double const centreX = base.x + 0.5 * axis.x;
    double const centreY = base.y + 0.5 * axis.y;
    // Near 1 or -1 the normal runs along the axis, which means a cap. A zero axis gives 0 and so
    // counts as side, with v = 0.
    double const c = direction.dot(normal);

    if (1.0 - std::abs(c) > Epsilon::current().coordinate) {
        // With x passed first, the angle is measured from the y axis: an offset of (0, 1) gives 0
        // and (1, 0) gives minus a quarter turn times the scale.
        double const u = -std::atan2(point.x - centreX, point.y - centreY) * scale;
        double const v = (point - base).dot(direction);
        return toTexCoord(u, v);
    }
    // Caps take the flat offset from the centre, without the scale. The sign of v follows the side
    // the cap faces: the offset (2, 1) gives (1, -2) when the normal runs with the axis and (1, 2)
    // when it runs against it.
    double const u = point.y - centreY;
    double const v = c > 0.0 ? -(point.x - centreX) : point.x - centreX;
    return toTexCoord(u, v);
}

// Rescales existing coordinates to follow a transformation of the mesh, working on a copy. The
// loop runs over the normals, so coordinates beyond the last normal stay as they are, and without
// normals nothing is scaled.
std::optional<std::vector<TexCoord>> transformCylindricalTextureCoordinates(PolygonalFaceSetOpenGL const& faceSet,
                                                                            _3d::Matrix const& matrix)
{
    if (!faceSet.texCoords) {
        return std::nullopt;
    }
    std::vector<TexCoord> result = *faceSet.texCoords;

    // These rows are the images of the x and z unit axes, so their lengths are the scale factors
    // across and along the cylinder. Translation and the y row have no influence.
    _3d::Vector const xImage{matrix[0], matrix[1], matrix[2]};
    _3d::Vector const zImage{matrix[6], matrix[7], matrix[8]};
    double const lenX = xImage.length();
    double const lenZ = zImage.length();
    double const coordinateTolerance = Epsilon::current().coordinate;
    bool const uniform = std::abs(lenZ - lenX) <= coordinateTolerance;
    _3d::Vector const zDirection = unitOrZero(zImage);

    // The factors are taken to 32 bits first. The double product of two floats is exact, so rounding it
    // once gives the float product, while an overflow stays finite.
    double const factorX = toFloat(lenX);
    double const factorZ = toFloat(lenZ);
    auto const& normals = faceSet.normals;
    for (std::size_t i = 0; i < normals.size(); ++i) {
        // The normals are compared with the transformed z axis. When both factors agree within the
        // tolerance, the distinction makes no difference and the test is skipped.
        bool const side = uniform || 1.0 - std::abs(zDirection.dot(normals[i])) > coordinateTolerance;
        if (i >= result.size()) {
            throw std::out_of_range("invalid vector subscript");
        }
        TexCoord& t = result[i];
        t.u = toFloat(static_cast<double>(t.u) * factorX);
        // On the side v runs along the axis, on a cap across it. With factors 2 for x and 5 for z,
        // (0.5, 1) becomes (1, 5) on the side and (1, 2) on a cap.
        t.v = toFloat(static_cast<double>(t.v) * (side ? factorZ : factorX));
    }
    return result;
}

// ---- wrapping ------------------------------------------------------------------------------------------

namespace {

bool refersOnlyToExistingVertices(PolygonFace const& face, std::size_t vertexCount)
{
    // Holes are checked like the outline; an empty loop passes.
    auto const exists = [vertexCount](std::uint32_t index) { return index < vertexCount; };
    if (!std::all_of(face.outerLoop.begin(), face.outerLoop.end(), exists)) {
        return false;
    }
    return std::all_of(face.innerLoops.begin(), face.innerLoops.end(), [&](std::vector<std::uint32_t> const& loop) {
        return std::all_of(loop.begin(), loop.end(), exists);
    });
}

} // namespace

// Gives every loop corner its own vertex, so that a corner shared by several faces can have a
// different coordinate in each: a cube of 8 vertices and 6 quadrilaterals comes out with 24
// vertices.
void updateWithWrappingTextures(PolygonalFaceSetOpenGL& faceSet, bool scaleToFit)
{
    if (faceSet.texCoords) {
        ZET_REPORT("Texture coords already set",
                   "zet::generate::draw::textureCoordsCalculateHelper::updateWithWrappingTextures");
    }
    // The old vertices are read through this reference until the end, so the new set is built
    // apart and faceSet must not change before the final assignment.
    std::vector<_3d::Point> const& oldVertices = faceSet.vertices;

    PolygonalFaceSetOpenGL result;
    result.sharpEdges = true;
    result.faces.reserve(faceSet.faces.size());
    result.vertices.reserve(oldVertices.size());
    std::vector<TexCoord>& coords = result.texCoords.emplace();
    coords.reserve(oldVertices.size());

    // One counter across all faces: index k names the k-th appended vertex and coordinate.
    std::uint32_t next = 0;
    // Working lists of the current loop, reused from loop to loop.
    std::vector<_3d::Point> loopPoints;
    std::vector<_2d::Point> planePoints;

    for (auto const& face : faceSet.faces) {
        // Too few corners to span a plane; such a face is dropped without a report.
        if (face.outerLoop.size() < 3) {
            continue;
        }
        // Tested before anything is appended, so a skipped face leaves no stray vertices and the
        // counter stays in step.
        if (!refersOnlyToExistingVertices(face, oldVertices.size())) {
            ZET_REPORT("Face refers to a vertex that does not exist; face skipped",
                       "zet::generate::draw::textureCoordsCalculateHelper::updateWithWrappingTextures");
            continue;
        }

        PolygonFace newFace;
        // Appends one vertex per corner and leaves the loop's points in loopPoints. Each call must
        // be followed by a projection and appendCoords, or coordinates and vertices fall out of
        // step.
        auto const copyLoop = [&](std::vector<std::uint32_t> const& loop, std::vector<std::uint32_t>& newLoop) {
            loopPoints.clear();
            newLoop.reserve(loop.size());
            for (std::uint32_t const index : loop) {
                loopPoints.push_back(oldVertices[index]);
                result.vertices.push_back(oldVertices[index]);
                // Numbering runs on over loops and faces: a quadrilateral takes 0 to 3 and a
                // triangle after it 4 to 6.
                newLoop.push_back(next++);
            }
        };

        copyLoop(face.outerLoop, newFace.outerLoop);
        // The plane comes from the outline alone, while loopPoints still holds it; the holes reuse
        // the matrix so that they share the outline's frame.
        _3d::Matrix const toPlane = _3d::MatrixFactory::fromPoints(loopPoints).value_or(identityMatrix()).inverse();
        projectOntoPlane(loopPoints, toPlane, planePoints);

        // Holes are placed by the outline's bounds, so they sit in the texture of their face.
        _2d::Bounding const bounds = scaleToFit ? boundsOf(planePoints) : _2d::Bounding{};
        double const width = bounds.upperRight.x - bounds.lowerLeft.x;
        double const height = bounds.upperRight.y - bounds.lowerLeft.y;
        // Only consulted when fitting; otherwise the bounds are the default ones and the plane
        // coordinates are stored unscaled.
        bool const fits = isUsableExtent(width) && isUsableExtent(height);
        auto const appendCoords = [&]() {
            for (auto const& p : planePoints) {
                if (!scaleToFit) {
                    coords.push_back(toTexCoord(p.x, p.y));
                } else if (fits) {
                    coords.push_back(
                        toTexCoord((p.x - bounds.lowerLeft.x) / width, (p.y - bounds.lowerLeft.y) / height));
                } else {
                    // A face without width or height has nothing to fit to.
                    coords.push_back(TexCoord{0.0f, 0.0f});
                }
            }
        };
        // Has to come before the holes, which overwrite planePoints.
        appendCoords();

        // Sized up front so that each hole keeps its position, an empty one included.
        newFace.innerLoops.resize(face.innerLoops.size());
        for (std::size_t k = 0; k < face.innerLoops.size(); ++k) {
            copyLoop(face.innerLoops[k], newFace.innerLoops[k]);
            projectOntoPlane(loopPoints, toPlane, planePoints);
            appendCoords();
        }
        result.faces.push_back(std::move(newFace));
    }

    // The whole set is replaced: no normals, sharp edges, default reference axes, no transformer.
    faceSet = std::move(result);
}

} // namespace zet::generate::draw::textureCoordsCalculateHelper
