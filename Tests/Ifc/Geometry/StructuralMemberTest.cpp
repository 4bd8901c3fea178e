/*
 * Checks how structural analysis members reach the tessellated model: surface members as the area
 * of their faces, curve members only as a diagnostic. `surfaceMember` writes the STEP text of one
 * plate, `extract` turns it into a model, and `faceArea` measures the placed mesh against the area
 * worked out by hand. The last test feeds the same plate text through a different product type, so
 * the two results differ by what kind of product owns the topology.
 */
#include <gtest/gtest.h>

#include "GeometryTestSupport.h"

#include <cmath>
#include <string>

namespace zet::ifc::test {
namespace {

// Area of every face of `mesh` (holes taken off, as they wind against their face), by Newell's normal.
double faceArea(geometry::Mesh const& mesh)
{
    // The loops of one face add into a single normal before its length is taken, so a hole wound
    // the other way cancels its share. For the plate below, the outer loop gives 12e6 and the hole
    // -2e6 along z, and half of 10e6 is 5e6. Lengths are then summed over faces, so a face's own
    // orientation has no effect, but a face present twice would count twice.
    double total = 0;
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        Vector3 normal{0, 0, 0};
        for (std::size_t k = 0; k < mesh.loopCount(f); ++k) {
            auto const loop = mesh.loop(f, k);
            for (std::size_t i = 0; i < loop.size(); ++i) {
                Vector3 const& a = mesh.points[loop[i]];
                Vector3 const& b = mesh.points[loop[(i + 1) % loop.size()]];
                normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
                normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
                normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
            }
        }
        total += std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]) / 2;
    }
    return total;
}

// A 2000 × 3000 analysis plate at height 500 with a 1000 × 1000 hole, as the face #30 of the kind `face` (its
// surface, when it has one, the plane #40), shown through the topology representation #20 with the item `item`.
std::string surfaceMember(std::string_view face, std::string_view item)
{
    // Both loops list their points in the same direction; the `.F.` on #37 is what reverses the
    // hole. The plane #40 and the face set #60 are always written, and `face` and `item` decide
    // whether anything refers to them.
    return "#10=IFCSTRUCTURALSURFACEMEMBER('1kTvXnbbzCWw8lcMd1dR4o',$,'plate',$,$,#90,#11,$,.SHELL.,200.);\n"
           "#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#20));\n"
           "#20=IFCTOPOLOGYREPRESENTATION($,'Reference','Face',(" +
           std::string(item) +
           "));\n"
           "#30=" +
           std::string(face) +
           ";\n#31=IFCFACEOUTERBOUND(#32,.T.);\n#32=IFCPOLYLOOP((#33,#34,#35,#36));\n"
           "#33=IFCCARTESIANPOINT((0.,0.,500.));#34=IFCCARTESIANPOINT((2000.,0.,500.));\n"
           "#35=IFCCARTESIANPOINT((2000.,3000.,500.));#36=IFCCARTESIANPOINT((0.,3000.,500.));\n"
           "#37=IFCFACEBOUND(#38,.F.);\n#38=IFCPOLYLOOP((#51,#52,#53,#54));\n"
           "#51=IFCCARTESIANPOINT((500.,500.,500.));#52=IFCCARTESIANPOINT((1500.,500.,500.));\n"
           "#53=IFCCARTESIANPOINT((1500.,1500.,500.));#54=IFCCARTESIANPOINT((500.,1500.,500.));\n"
           "#40=IFCPLANE(#41);#41=IFCAXIS2PLACEMENT3D(#33,$,$);\n"
           "#60=IFCCONNECTEDFACESET((#30));\n";
}

TEST(StructuralMember, SurfaceMembersAreDrawnFromTheirFacesDoubleSidedInTheirClassColour)
{
    struct Case {
        char const* what;
        std::string data;
    };
    for (Case const& c : {
             Case{"a face surface", surfaceMember("IFCFACESURFACE((#31,#37),#40,.T.)", "#30")},
             Case{"a face", surfaceMember("IFCFACE((#31,#37))", "#30")},
             Case{"a connected face set", surfaceMember("IFCFACE((#31,#37))", "#60")},
             Case{"an advanced face", surfaceMember("IFCADVANCEDFACE((#31,#37),#40,.F.)", "#30")},
         }) {
        SCOPED_TRACE(c.what);
        TessellatedModel const model = extract(c.data);
        // The streamed text is evaluated only on failure, so `diagnostics[0]` is not touched when
        // the list is empty.
        EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics[0].toString();
        ASSERT_EQ(model.products.size(), 1U);
        Product const& plate = model.products[0];
        EXPECT_EQ(plate.type, "IFCSTRUCTURALSURFACEMEMBER");
        ASSERT_FALSE(plate.items.empty());
        geometry::Mesh const mesh = placedMesh(model, plate.items);
        EXPECT_NEAR(faceArea(mesh), 2000. * 3000 - 1000. * 1000, 1e-6);
        auto const [low, high] = extentOf(mesh);
        EXPECT_EQ(low[2], 500.);
        EXPECT_EQ(high[2], 500.);
        for (GeometryItem const& item : plate.items) {
            EXPECT_EQ(model.geometries[item.geometry].closed, false); // both sides shown
            // Stops the test before the dereference below when an item has no style.
            ASSERT_TRUE(item.style);
            EXPECT_EQ(model.styles[*item.style].name, "IfcStructuralSurfaceMember (class colour)");
        }
    }
}

TEST(StructuralMember, CurveMembersAreReportedAsLinesNotDrawn)
{
    std::string const beam =
        "#10=IFCSTRUCTURALCURVEMEMBER('1kTvXnbbzCWw8lcMd1dR4o',$,'beam',$,$,#90,#11,$,.RIGID_JOINED_MEMBER.,#19);\n"
        "#19=IFCDIRECTION((0.,0.,1.));\n#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#20));\n"
        "#20=IFCTOPOLOGYREPRESENTATION($,'Reference','Edge',(#30));\n#30=IFCEDGE(#31,#32);\n"
        "#31=IFCVERTEXPOINT(#33);#32=IFCVERTEXPOINT(#34);\n"
        "#33=IFCCARTESIANPOINT((0.,0.,0.));#34=IFCCARTESIANPOINT((5000.,0.,0.));\n";
    TessellatedModel const model = extract(beam);
    EXPECT_TRUE(model.products.empty());
    // The edge is counted under its own type, while the diagnostic below is attached to the member
    // #10.
    EXPECT_EQ(model.skippedItemTypes, (std::vector<std::pair<std::string, std::uint64_t>>{{"IFCEDGE", 1}}));
    EXPECT_TRUE(hasDiagnostic(model, 10, "1 structural curve member is a line, and lines are not drawn"));
}

TEST(StructuralMember, OtherProductsDoNotDrawTopologyRepresentations)
{
    // A wall's topology is no body; nothing of the face is drawn.
    std::string data = surfaceMember("IFCFACE((#31,#37))", "#30");
    // The representation stays the one drawn in the "a face" case above.
    data.replace(data.find("IFCSTRUCTURALSURFACEMEMBER"), std::string("IFCSTRUCTURALSURFACEMEMBER").size(), "IFCWALL");
    EXPECT_TRUE(extract(data).products.empty());
}

} // namespace
} // namespace zet::ifc::test
