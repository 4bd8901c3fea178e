#pragma once

#include "DemoBackEnd.h"

#include <Scene/ReportCapture.h>

#include <Generate/Draw/ZetDraw.h>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zet::demo {

/// One operation applied to an element, with what it did and how long it took.
struct Stage {
    std::string operation;     ///< the operation and its effect
    double milliseconds = 0.0; ///< wall-clock time
};

/// What an element hands to a back end, each through its own entry point of the library:
/// an IFC-style set through `DrawInterfaceBase::triangulatedFaceSet`, a renderer-ready set through
/// `drawTriangulatedFaceSet`, a polygonal set through `drawPolygonalFaceSetAsPolygons`.
using DemoGeometry = std::variant<generate::draw::TriangulatedFaceSet, generate::draw::TriangulatedFaceSetOpenGL,
                                  generate::draw::PolygonalFaceSetOpenGL>;

/// One element of the sample: its material, the stages that made it and what it draws.
struct DemoElement {
    generate::draw::Material material; ///< base colour, opacity and name
    std::vector<Stage> stages;         ///< the library operations, in order
    DemoGeometry geometry;             ///< what goes to the back ends
    bool closed = false;               ///< a closed surface: seen from outside no back face shows
    std::vector<std::string> reports;  ///< assertion reports of the library while it was made
    std::string note;                  ///< what a viewer should know about it, or empty
};

/// Places of the sample that tests look at (model units, z up).
struct DemoLayout {
    /// The middle of the first window opening, in the wall's front face.
    static constexpr math::_3d::Point firstWindowCentre{2.0, 0.0, 1.6};
    /// A point of the wall's front face to the left of the first window.
    static constexpr math::_3d::Point besideFirstWindow{0.6, 0.0, 1.6};
};

/// Builds the sample, a small building fragment, running every operation through the library:
/// a floor slab as an IFC triangulated face set with both index maps; a wall with two window openings
/// (planar texture coordinates, sharp normals, tessellated); a column from `generateNonCappedCylinder`
/// placed by `transform`; a ramp block with wrapping textures and sharp normals; its mirror image; a
/// plinth and a ball joined by `mergeSharpAndSoftEdgeFaceSet`; and a paved-area outline for the polygon road.
std::vector<DemoElement> buildDemoScene();

/// Hands a copy of the element's geometry to the back end through the library's entry point for it
/// (the entry points consume what they get); answers the name of that entry point.
std::string_view drawElement(DemoElement const& element, DemoBackEnd& backEnd);

/// Collects the library's assertion reports (see scene::ReportCapture).
using scene::ReportCapture;

} // namespace zet::demo
