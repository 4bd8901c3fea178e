#include "Generate/Draw/TextureCoordsCalculateHelper.h"

#include "Core/Math/2D/PointFactory2D.h"
#include "Core/Math/3D/MatrixFactory3D.h"
#include "Core/Math/Epsilon.h"
#include "Generate/Draw/TextureCoordsCalculateHelperPrivate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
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
    if (!(length > Epsilon::current().length) || !std::isfinite(length)) {
        return {};
    }
    return a * (1.0 / length);
}

} // namespace

// ---- shared pieces -------------------------------------------------------------------------------------

_3d::Matrix const& identityMatrix()
{
    static _3d::Matrix const identity;
    return identity;
}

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
    _2d::Bounding bounds;
    for (auto const& p : points) {
        bounds = bounds.grownBy(p);
    }
    return bounds;
}

// ---- cylindrical ---------------------------------------------------------------------------------------

TexCoord getCylindricalTextureCoord(_3d::Point const& point, CylindricalTextureSpace const& space, bool scaleToFit)
{
    _3d::Point const p = point * space.matrix;
    double const lengthTolerance = Epsilon::current().length;
    // A point just below the seam keeps a fraction at or below 0 rather than jumping to just below 1.
    bool const nearSeam = p.x > 0.0 && p.y < 0.0 && !(std::abs(p.y) > lengthTolerance);

    double v = p.z * space.vScale;
    if (scaleToFit) {
        // A zero divisor would give an infinity; such a space has no extent to fit v to.
        v = std::abs(space.vFitDivisor) > lengthTolerance ? v / space.vFitDivisor : 0.0;
    }

    double theta = (_3d::Point{p.x, p.y, 0.0} - origin).innerAngle(xAxis()).value;
    if (nearSeam) {
        theta = -theta;
    }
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
    faceSet.texCoords = getCylindricalTextureCoords(faceSet.vertices, space, scaleToFit);
}

TexCoord generateCylindricalTextureCoordinate(_3d::Point const& point, _3d::Vector const& normal,
                                              _3d::Point const& base, _3d::Vector const& axis, double scale)
{
    _3d::Vector const direction = unitOrZero(axis);
    // Only the centre's x and y are needed: the angle is taken in the point's own x-y plane.
    double const centreX = base.x + 0.5 * axis.x;
    double const centreY = base.y + 0.5 * axis.y;
    double const c = direction.dot(normal);

    if (1.0 - std::abs(c) > Epsilon::current().coordinate) {
        double const u = -std::atan2(point.x - centreX, point.y - centreY) * scale;
        double const v = (point - base).dot(direction);
        return toTexCoord(u, v);
    }
    double const u = point.y - centreY;
    double const v = c > 0.0 ? -(point.x - centreX) : point.x - centreX;
    return toTexCoord(u, v);
}

std::optional<std::vector<TexCoord>> transformCylindricalTextureCoordinates(PolygonalFaceSetOpenGL const& faceSet,
                                                                            _3d::Matrix const& matrix)
{
    if (!faceSet.texCoords) {
        return std::nullopt;
    }
    std::vector<TexCoord> result = *faceSet.texCoords;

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
        bool const side = uniform || 1.0 - std::abs(zDirection.dot(normals[i])) > coordinateTolerance;
        if (i >= result.size()) {
            throw std::out_of_range("invalid vector subscript");
        }
        TexCoord& t = result[i];
        t.u = toFloat(static_cast<double>(t.u) * factorX);
        t.v = toFloat(static_cast<double>(t.v) * (side ? factorZ : factorX));
    }
    return result;
}

} // namespace zet::generate::draw::textureCoordsCalculateHelper
