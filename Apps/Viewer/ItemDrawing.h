#pragma once

#include "Ifc/Model/TessellatedModel.h"

#include <Generate/Draw/ZetDraw.h>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace zet::viewer {

/// The steps an item goes through on its way to the back ends.
enum class Stage : std::size_t {
    map,        ///< IFC lists into the library's face set (toTriangulatedFaceSet, toPolygonalFaceSet)
    transform,  ///< TriangulatedFaceSet::transform or PolygonalFaceSetOpenGL::transform into world metres
    convert,    ///< TriangulatedFaceSetOpenGL::createFromFaceSet, for a triangulated set without normals
    normals,    ///< calculateNormals, for sets without normals
    tessellate, ///< Tesselator::tesselate, for polygonal sets
    draw        ///< DrawInterfaceBase::triangulatedFaceSet (conversion included) or drawTriangulatedFaceSet
};

/// Number of stages.
inline constexpr std::size_t stageCount = 6;

/// The short name of a stage in the printout.
char const* stageName(Stage stage);

/// Wall-clock time per stage, summed over what was added.
struct StageTimes {
    std::array<double, stageCount> milliseconds{}; ///< per stage
    std::array<bool, stageCount> ran{};            ///< whether the stage ran at all

    /// Adds one run of `stage`.
    void add(Stage stage, double ms);
    /// Adds every stage of `other`.
    StageTimes& operator+=(StageTimes const& other);
};

/// What drawing one item gave.
struct ItemResult {
    StageTimes times;               ///< per stage
    std::size_t triangles = 0;      ///< triangles handed to the back ends
    std::size_t vertices = 0;       ///< vertices of those triangle sets
    bool drawn = false;             ///< false when the item produced nothing to draw
    std::vector<std::string> notes; ///< what was repaired or left out on the way
};

/// Maps one face set onto the library and hands the result, once, to every back end in `targets`:
/// - a triangulated set becomes a TriangulatedFaceSet, is transformed by `world` (the library reverses its triangles
///   when `world` mirrors) and, when the file gave normals, goes through DrawInterfaceBase::triangulatedFaceSet;
///   without normals it is converted with TriangulatedFaceSetOpenGL::createFromFaceSet, given sharp-edged normals by
///   calculateNormals and drawn with drawTriangulatedFaceSet;
/// - a polygonal set becomes a PolygonalFaceSetOpenGL, is transformed, gets sharp-edged normals by calculateNormals
///   (after the transform, so that they face the way the mirrored loops do) and is tessellated by `tesselator`;
/// - a set with per-face colours (FaceSetGeometry::colourMap) goes through these steps once per colour, with the
///   faces of that colour, and reaches the back ends as one set with a colour per vertex (RGBA, alpha 1), through
///   demo::VertexColorTarget where a target is one (the others get it without the colours).
/// Texture coordinates are mapped from the set's first texture map unless `textured` is false.
ItemResult drawItem(ifc::FaceSetGeometry const& geometry, math::_3d::Matrix const& world,
                    generate::draw::Tesselator& tesselator, std::span<generate::draw::DrawInterfaceBase* const> targets,
                    bool textured = true);

} // namespace zet::viewer
