#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"
#include "Ifc/Geometry/Solids/RoundSolidsPrivate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zet::ifc::geometry {

std::optional<Mesh> readSphere(GeometryReader& reader, Entity const& item)
{
    // IfcSphere(Position, Radius), centred on the position's origin.
    auto const radius = readPositiveLength(reader, item, 1, "Radius");
    if (!radius) {
        return std::nullopt;
    }
    // Longitudes as a circle of the radius has segments, half as many bands of latitude from pole to pole.
    std::uint32_t const n = circleSegments(reader, *radius);
    std::uint32_t const bands = std::max<std::uint32_t>(2, (n + 1) / 2);
    Mesh mesh;
    mesh.points.reserve(std::size_t{n} * (bands - 1) + 2);
    std::uint32_t const south = mesh.addPoint({0, 0, -*radius});
    for (std::uint32_t j = 1; j < bands; ++j) {
        double const latitude = std::numbers::pi * (static_cast<double>(j) / bands - 0.5);
        double const r = *radius * std::cos(latitude);
        double const z = *radius * std::sin(latitude);
        for (std::uint32_t i = 0; i < n; ++i) {
            double const a = ringAngle(i, n);
            mesh.addPoint({r * std::cos(a), r * std::sin(a), z});
        }
    }
    std::uint32_t const north = mesh.addPoint({0, 0, *radius});
    // Ring j (1-based) corner i; the poles are shared by their fans, whose normals then point along the axis.
    auto const at = [&](std::uint32_t j, std::uint32_t i) { return 1 + (j - 1) * n + i % n; };
    for (std::uint32_t i = 0; i < n; ++i) {
        mesh.addFace({south, at(1, i + 1), at(1, i)}, true);
    }
    for (std::uint32_t j = 1; j + 1 < bands; ++j) {
        for (std::uint32_t i = 0; i < n; ++i) {
            mesh.addFace({at(j, i), at(j, i + 1), at(j + 1, i + 1), at(j + 1, i)}, true);
        }
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        mesh.addFace({at(bands - 1, i), at(bands - 1, i + 1), north}, true);
    }
    mesh.transform(readPosition3D(reader, item, 0));
    return mesh;
}

} // namespace zet::ifc::geometry
