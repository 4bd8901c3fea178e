#pragma once

#include "Ifc/Geometry/CountPrivate.h"
#include "Ifc/Model/ExtractContextPrivate.h"
#include "Ifc/Model/PlacementPrivate.h"
#include "Ifc/Model/Transform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zet::ifc::geometry {

/// A point of the plane.
using Vec2 = std::array<double, 2>;

/// A planar curve that IfcCurveSegment trims, evaluated by arc length from its own parameter origin, in its own
/// Position: IfcLine, IfcCircle, IfcClothoid and the other IfcSpiral kinds (by their curvature law), IfcPolyline,
/// IfcIndexedPolyCurve, IfcPolynomialCurve (the last three by their arc length, measured on a dense polyline).
struct ParentCurve {
    /// How the curve is evaluated.
    enum class Kind : std::uint8_t { line, circle, spiral, polyline } kind = Kind::line;
    /// Position: origin and unit x axis of its frame (y is x turned a quarter to the left).
    Vec2 origin{0, 0};
    /// Unit x axis of its frame.
    Vec2 axis{1, 0};
    /// Circle: radius (positive).
    double radius = 0;
    /// Spiral: curvature κ(s) = c[0] + c[1]·s + c[2]·s² + c[3]·s³ + cosine·cos(π s / L) + sine·sin(2π s / L).
    std::array<double, 4> c{};
    /// Spiral: weight of the cosine term.
    double cosine = 0;
    /// Spiral: weight of the sine term.
    double sine = 0;
    /// Spiral: L, the length of the segment that uses it (cosine and sine spirals are defined over it).
    double period = 1;
    /// Polyline: corners, in the curve's frame.
    std::vector<Vec2> points;
    /// Polyline: arc length at each corner.
    std::vector<double> lengths;

    /// Position and unit tangent at arc length s (negative s: before the parameter origin, where defined).
    void evaluate(double s, Vec2& position, Vec2& tangent) const;
    /// Curvature at arc length s (0 for lines and polylines).
    [[nodiscard]] double curvature(double s) const;
};

/// One IfcCurveSegment: its parent trimmed from `start` over the signed `length` (negative runs backwards), placed
/// so that the parent's point at `start` lands on `origin` with the direction of travel along `direction`.
struct PlacedSegment {
    ParentCurve parent;         ///< the trimmed curve
    double start = 0;           ///< SegmentStart as an arc length
    double length = 0;          ///< SegmentLength as a signed arc length
    Vec2 origin{0, 0};          ///< Placement's location
    Vec2 direction{1, 0};       ///< Placement's unit x axis
    Vec2 parentStart{0, 0};     ///< the parent's point at `start`
    Vec2 parentDirection{1, 0}; ///< the parent's direction of travel at `start`

    /// Position and unit tangent t along the segment (0 ≤ t ≤ |length|).
    void evaluate(double t, Vec2& position, Vec2& tangent) const;
};

/// A frame on a curve: where, and which way.
struct CurveFrame {
    Vector3 position{0, 0, 0}; ///< the point
    Vector3 tangent{1, 0, 0};  ///< unit direction of increasing distance
    Vector3 up{0, 0, 1};       ///< unit, square to the tangent, in its vertical plane unless the curve cants
    Vector3 left{0, 1, 0};     ///< unit, up × tangent
};

/// A curve to be measured along: an alignment's IfcCompositeCurve (its horizontal layout), IfcGradientCurve (with
/// its vertical layout) or IfcSegmentedReferenceCurve (with cant), or an IfcPolyline or IfcIndexedPolyCurve, in the
/// coordinates of the representation that holds it and the file's length unit. Distances are horizontal: a
/// gradient curve's distance is that along its base curve (the station), as alignments measure them.
class AlignmentCurve {
public:
    /// The horizontal layout, or the curve itself for planar curves.
    std::vector<PlacedSegment> horizontal;
    /// Start of each horizontal segment in distance, with the total length appended.
    std::vector<double> horizontalStarts{0};
    /// The vertical layout: segments in (distance, height); empty for planar curves (height 0).
    std::vector<PlacedSegment> vertical;
    /// Cant: distance, roll angle about the tangent (radians, positive lifts the left side) and lateral and vertical
    /// offsets at the start of each cant segment, and at the end; roll and offsets vary linearly in between.
    struct CantStation {
        double distance = 0; ///< where
        double roll = 0;     ///< rotation about the tangent
        double lateral = 0;  ///< offset to the left
        double vertical = 0; ///< offset up
    };
    /// The cant stations in order of distance; empty without cant.
    std::vector<CantStation> cant;

    /// Length of the curve (horizontal).
    [[nodiscard]] double length() const { return horizontalStarts.back(); }
    /// The frame at `distance`, clamped to [0, length()].
    [[nodiscard]] CurveFrame at(double distance) const;
    /// Distances where the curve bends, from 0 to length(): enough stations that the chord between two of them
    /// stays within the discretisation's deviation, two for a straight run. `radiusRule(r)` answers the segments of
    /// a full circle of radius r.
    template <class SegmentsOfCircle>
    [[nodiscard]] std::vector<double> stations(double from, double to, SegmentsOfCircle const& segmentsOfCircle) const;

private:
    [[nodiscard]] double heightAt(double distance, double& slope) const;
};

/// Reads alignment curves, each once, reporting what cannot be evaluated.
class AlignmentCurves {
public:
    /// Reads from `context`, taking frames from `placements`, angles in radians per `planeAngleUnit`.
    AlignmentCurves(ExtractContext const& context, PlacementResolver& placements, double planeAngleUnit = 1.0);
    /// The curve `curve` as an alignment curve; null, reported once, when it is of a kind not read or broken.
    AlignmentCurve const* curve(Entity const& curve);
    /// Sets the plane-angle unit (radians per unit).
    void setPlaneAngleUnit(double unit) { planeAngleUnit_ = unit; }

private:
    ExtractContext const& context_;
    PlacementResolver& placements_;
    double planeAngleUnit_;
    std::unordered_map<std::uint32_t, std::optional<AlignmentCurve>> curves_;

    std::optional<AlignmentCurve> read(Entity const& curve);
    bool readSegments(Entity const& owner, std::size_t attribute, std::vector<PlacedSegment>& out,
                      std::vector<double>* starts);
    std::optional<PlacedSegment> readSegment(Entity const& segment);
    std::optional<ParentCurve> readParent(Entity const& curve, double segmentLength);
    std::optional<double> curveMeasure(Entity const& owner, std::size_t i, ParentCurve const& parent);
    bool readPolyline(Entity const& curve, ParentCurve& parent);
};

template <class SegmentsOfCircle>
std::vector<double> AlignmentCurve::stations(double from, double to, SegmentsOfCircle const& segmentsOfCircle) const
{
    std::vector<double> result{from};
    auto const add = [&](double d) {
        if (d > result.back() + 1e-9 && d < to) {
            result.push_back(d);
        }
    };
    // Every segment start (horizontal, vertical, cant) is a station; bent segments get more in between, by the
    // largest curvature found on them.
    std::vector<double> breaks(horizontalStarts.begin(), horizontalStarts.end());
    for (PlacedSegment const& v : vertical) {
        breaks.push_back(v.origin[0]);
    }
    for (CantStation const& c : cant) {
        breaks.push_back(c.distance);
    }
    std::sort(breaks.begin(), breaks.end());
    breaks.push_back(to);
    double previous = from;
    for (double const b : breaks) {
        if (b <= previous) {
            continue;
        }
        double const end = std::min(b, to);
        // The largest curvature on [previous, end], sampled.
        double kappa = 0;
        for (int k = 0; k <= 8; ++k) {
            double const d = previous + (end - previous) * k / 8.0;
            auto const seg = static_cast<std::size_t>(
                std::upper_bound(horizontalStarts.begin(), horizontalStarts.end() - 1, d) - horizontalStarts.begin());
            std::size_t const i = seg == 0 ? 0 : seg - 1;
            if (i < horizontal.size()) {
                PlacedSegment const& s = horizontal[i];
                double const t = std::clamp(d - horizontalStarts[i], 0.0, std::abs(s.length));
                kappa = std::max(kappa, std::abs(s.parent.curvature(s.start + (s.length < 0 ? -t : t))));
            }
        }
        bool const cants = !cant.empty();
        std::uint64_t pieces = 1;
        if (kappa > 1e-12) {
            double const angle = kappa * (end - previous);
            double const perCircle = static_cast<double>(segmentsOfCircle(1.0 / kappa));
            // No segment of an alignment turns round more than a few times: pieces for four turns at most, bounded
            // while still a double, since a huge curvature asks for more pieces than an integer holds.
            pieces =
                boundedCount(angle / (2 * 3.141592653589793) * perCircle, 1, static_cast<std::size_t>(4 * perCircle))
                    .value_or(1);
        }
        if (!vertical.empty() || cants) {
            pieces = std::max<std::uint64_t>(pieces, 1);
        }
        pieces = std::min<std::uint64_t>(pieces, 100000);
        for (std::uint64_t k = 1; k < pieces; ++k) {
            add(previous + (end - previous) * static_cast<double>(k) / static_cast<double>(pieces));
        }
        add(end);
        previous = end;
        if (end >= to) {
            break;
        }
    }
    if (result.back() < to) {
        result.push_back(to);
    }
    return result;
}

} // namespace zet::ifc::geometry
