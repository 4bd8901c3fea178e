#pragma once

#include "Ifc/Model/TessellatedModelReader.h"
#include "Ifc/Step/StepParser.h"
#include "Scene/IfcMapping.h"
#include "Scene/ItemDrawing.h"
#include "Scene/Mesh.h"

#include <Generate/Draw/ZetDraw.h>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace zet::scene::test {

// The texts below are appended piece by piece: GCC 12 takes a literal joined with + to a temporary string for
// overlapping copies once it is inlined (-Wrestrict).

/// "#id", the reference to instance `id`.
inline std::string instance(int id)
{
    std::string text = "#";
    text += std::to_string(id);
    return text;
}

/// A complete IFC4 file around `data`, the instances of its DATA section.
inline std::string ifcText(std::string_view data)
{
    std::string text = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [ReferenceView]'),'2;1');\n"
                       "FILE_NAME('fixture.ifc','2024-01-01T00:00:00',(''),(''),'','','');\nFILE_SCHEMA(('IFC4'));\n"
                       "ENDSEC;\nDATA;\n";
    text += data;
    text += "\nENDSEC;\nEND-ISO-10303-21;\n";
    return text;
}

/// A project in `unit` (an IfcSIUnit prefix such as ".MILLI." or "$") with the world placement #90.
inline std::string project(std::string_view prefix = ".MILLI.")
{
    std::string text = "#1=IFCPROJECT('0xScRe4drECQ4DMSqUjd6d',$,'project',$,$,$,$,$,#2);\n"
                       "#2=IFCUNITASSIGNMENT((#3));\n"
                       "#3=IFCSIUNIT(*,.LENGTHUNIT.,";
    text += prefix;
    text += ",.METRE.);\n"
            "#90=IFCLOCALPLACEMENT($,#91);\n"
            "#91=IFCAXIS2PLACEMENT3D(#92,$,$);\n"
            "#92=IFCCARTESIANPOINT((0.,0.,0.));\n";
    return text;
}

/// Proxy #`id` at the world placement, showing `items` in its Body representation (ids id + 1 and id + 2).
inline std::string proxy(int id, std::string_view items, std::string_view placement = "#90")
{
    std::string text = instance(id);
    text += "=IFCBUILDINGELEMENTPROXY('1kTvXnbbzCWw8lcMd1dR4o',$,'proxy ";
    text += std::to_string(id);
    text += "',$,$,";
    text += placement;
    text += ",";
    text += instance(id + 1);
    text += ",$,$);\n";
    text += instance(id + 1);
    text += "=IFCPRODUCTDEFINITIONSHAPE($,$,(";
    text += instance(id + 2);
    text += "));\n";
    text += instance(id + 2);
    text += "=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(";
    text += items;
    text += "));\n";
    return text;
}

/// The corners of an axis-aligned cube of side `size` at the origin: corner c + 1 has x from bit 0 of c, y from
/// bit 1, z from bit 2, as an IfcCartesianPointList3D #`id`.
inline std::string cubeCorners(int id, double size)
{
    std::string const side = std::to_string(size);
    std::string text = instance(id);
    text += "=IFCCARTESIANPOINTLIST3D((";
    for (int c = 0; c < 8; ++c) {
        text += c == 0 ? "(" : ",(";
        for (int bit : {1, 2, 4}) {
            text += (c & bit) != 0 ? side : std::string("0.");
            text += bit == 4 ? ")" : ",";
        }
    }
    text += "));\n";
    return text;
}

/// Appends the numbers separated by commas.
template <std::size_t N> void appendIndexList(std::string& text, std::array<int, N> const& indices)
{
    for (std::size_t i = 0; i < N; ++i) {
        text += i == 0 ? "" : ",";
        text += std::to_string(indices[i]);
    }
}

/// The cube's six sides as quadrilaterals of corner numbers, counter-clockwise seen from outside.
inline constexpr std::array<std::array<int, 4>, 6> cubeSides{{
    {1, 3, 4, 2}, // bottom
    {5, 6, 8, 7}, // top
    {1, 2, 6, 5}, // front
    {3, 7, 8, 4}, // back
    {1, 5, 7, 3}, // left
    {2, 4, 8, 6}, // right
}};

/// A closed IfcTriangulatedFaceSet #`id` of the cube of points #`points`, outward, without normals.
inline std::string triangulatedCube(int id, int points)
{
    std::string text = instance(id);
    text += "=IFCTRIANGULATEDFACESET(";
    text += instance(points);
    text += ",$,.T.,(";
    bool first = true;
    for (auto const& s : cubeSides) {
        for (auto const& t : {std::array<int, 3>{s[0], s[1], s[2]}, std::array<int, 3>{s[0], s[2], s[3]}}) {
            text += first ? "(" : ",(";
            appendIndexList(text, t);
            text += ")";
            first = false;
        }
    }
    text += "),$);\n";
    return text;
}

/// A closed IfcPolygonalFaceSet #`id` of the cube of points #`points`, one IfcIndexedPolygonalFace per side
/// (ids id + 1 to id + 6).
inline std::string polygonalCube(int id, int points)
{
    std::string text = instance(id);
    text += "=IFCPOLYGONALFACESET(";
    text += instance(points);
    text += ",.T.,(";
    std::string faces;
    for (std::size_t f = 0; f < cubeSides.size(); ++f) {
        std::string const face = instance(id + 1 + static_cast<int>(f));
        text += f == 0 ? "" : ",";
        text += face;
        faces += face;
        faces += "=IFCINDEXEDPOLYGONALFACE((";
        appendIndexList(faces, cubeSides[f]);
        faces += "));\n";
    }
    text += "),$);\n";
    text += faces;
    return text;
}

/// Parses and extracts a whole file's text.
inline ifc::TessellatedModel modelOf(std::string_view text)
{
    return ifc::extractTessellatedModel(ifc::parseStepText(text));
}

/// One item of a model as the viewer draws it: its face set made ready once, then placed by the item's matrix as
/// the back ends place it.
struct DrawnItem {
    ifc::FaceSetGeometry const* geometry = nullptr; ///< what the reader gave
    PreparedMesh prepared;                          ///< what prepareMesh answered: the mesh in its own coordinates
    std::optional<Mesh> placed;               ///< in world metres; absent when the set gave nothing to draw
};

/// Every item of `model` made ready and placed, in metres, unshifted.
inline std::vector<DrawnItem> drawModel(ifc::TessellatedModel const& model)
{
    std::vector<DrawnItem> drawn;
    generate::draw::Tesselator tesselator;
    for (ifc::Product const& product : model.products) {
        for (ifc::GeometryItem const& item : product.items) {
            DrawnItem d;
            d.geometry = &model.geometries[item.geometry];
            d.prepared = prepareMesh(*d.geometry, tesselator);
            if (d.prepared.mesh) {
                MeshStats ignored;
                d.placed = placed(
                    *d.prepared.mesh,
                    instanceMatrix(d.prepared.origin, worldMatrix(item.transform, model.lengthUnitInMetres)), ignored);
            }
            drawn.push_back(std::move(d));
        }
    }
    return drawn;
}

/// A position of a mesh as a vector.
inline math::_3d::Vector at(Mesh const& mesh, std::uint32_t v)
{
    auto const& p = mesh.positions[v];
    return {p[0], p[1], p[2]};
}

/// Signed volume enclosed by the triangles: positive when they face outward.
inline double signedVolume(Mesh const& mesh)
{
    double volume = 0;
    for (auto const& t : mesh.triangles) {
        volume += at(mesh, t[0]).dot(at(mesh, t[1]).cross(at(mesh, t[2]))) / 6.0;
    }
    return volume;
}

/// True when, with vertices at the same position (to a micrometre) taken as one, every directed edge of a triangle
/// is met exactly once by the opposite edge of another: a closed, consistently wound surface. Files close their
/// seams to within rounding, not always exactly.
inline bool isClosed(Mesh const& mesh)
{
    std::map<std::tuple<long long, long long, long long>, std::size_t> welded;
    std::vector<std::size_t> id;
    auto const grid = [](double c) { return std::llround(c * 1e6); };
    for (auto const& p : mesh.positions) {
        id.push_back(welded.emplace(std::tuple{grid(p[0]), grid(p[1]), grid(p[2])}, welded.size()).first->second);
    }
    std::map<std::pair<std::size_t, std::size_t>, int> edges;
    for (auto const& t : mesh.triangles) {
        for (std::size_t k = 0; k < 3; ++k) {
            ++edges[{id[t[k]], id[t[(k + 1) % 3]]}];
        }
    }
    for (auto const& [edge, count] : edges) {
        auto const opposite = edges.find({edge.second, edge.first});
        if (count != 1 || opposite == edges.end() || opposite->second != 1) {
            return false;
        }
    }
    return !edges.empty();
}

/// True when every triangle index is below the vertex count and every present list has one entry per vertex.
inline bool isConsistent(Mesh const& mesh)
{
    std::size_t const n = mesh.positions.size();
    for (auto const& t : mesh.triangles) {
        if (t[0] >= n || t[1] >= n || t[2] >= n) {
            return false;
        }
    }
    return (mesh.normals.empty() || mesh.normals.size() == n) && (mesh.texCoords.empty() || mesh.texCoords.size() == n);
}

} // namespace zet::scene::test
