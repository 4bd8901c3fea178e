#pragma once

#include "Ifc/Geometry/GeometryReaderPrivate.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What the parameterised profiles (Geometry/Profiles/) share: outlines of rounded polygons and ellipses, and the
// reading of their optional dimensions.
namespace zet::ifc::geometry {

/// A corner of a parameterised profile's outline and the radius that rounds it (0: sharp).
struct Corner {
    Point2 at;         ///< the corner of the sharp outline
    double radius = 0; ///< fillet radius
};

/// The loop of the polygon `corners` (wound as given), each corner with a radius replaced by an arc tangent to both
/// sides, its edges curved, in the share of GeometryOptions::discretization's segments per turn of the radius that its
/// angle takes (at least one). Nothing, reported on `profile`, when two rounds overlap on the side between them, or a
/// rounded corner has no angle or a side of no length.
[[nodiscard]] std::optional<Loop2> roundedPolygon(GeometryReader const& reader, Entity const& profile,
                                                  std::span<Corner const> corners);

/// The ellipse round the origin with semi-axis a along x and b along y (a circle when equal), counter-clockwise from
/// (a, 0), in the segments per turn of the larger semi-axis, every edge curved.
[[nodiscard]] Loop2 ellipseLoop(GeometryReader const& reader, double a, double b);

/// One length of a parameterised profile, read in order from an attribute on.
struct Dimension {
    char const* name;     ///< the attribute's name, for reports
    bool required = true; ///< a positive length; otherwise one of zero or more, 0 when unset
};
/// Reads `dimensions` from attributes first, first + 1, ... of `profile` into `out` (of the same size); false, every
/// fault reported, when one cannot be used.
bool readDimensions(GeometryReader& reader, Entity const& profile, std::size_t first,
                    std::span<Dimension const> dimensions, std::span<double> out);

/// The lengths that IfcUShapeProfileDef and IfcZShapeProfileDef share from attribute 3 on: Depth, FlangeWidth,
/// WebThickness, FlangeThickness, FilletRadius, EdgeRadius.
inline constexpr std::array<Dimension, 6> flangedDimensions{{{"Depth"},
                                                             {"FlangeWidth"},
                                                             {"WebThickness"},
                                                             {"FlangeThickness"},
                                                             {"FilletRadius", false},
                                                             {"EdgeRadius", false}}};

/// A non-negative length at attribute i of `owner`, 0 when unset; nothing, reported, when negative or no number.
[[nodiscard]] std::optional<double> readOptionalLength(GeometryReader& reader, Entity const& owner, std::size_t i,
                                                       char const* what);
/// A plane angle at attribute i of `owner` in radians (the file's plane-angle unit applied), 0 when unset; nothing,
/// reported, when it is no number or not less than a right angle in size.
[[nodiscard]] std::optional<double> readOptionalSlope(GeometryReader& reader, Entity const& owner, std::size_t i,
                                                      char const* what);

/// Reports that the dimensions of `profile` make no shape (`why`); answers nothing, for `return badDimensions(...)`.
std::nullopt_t badDimensions(GeometryReader& reader, Entity const& profile, std::string const& why);

/// The profile of one area, `outer` wound counter-clockwise and `holes` clockwise, moved by the Position at
/// attribute 2 of `profileDef` (IfcParameterizedProfileDef).
[[nodiscard]] Profile placedProfile(GeometryReader& reader, Entity const& profileDef, Loop2 outer,
                                    std::vector<Loop2> holes = {});

} // namespace zet::ifc::geometry
