// A minimal host of the scene library: an IFC file (given, or a small one of its own in memory) as a scene, and what
// a renderer would take from it: meshes as flat float arrays, instances with their matrices, and each product's
// place in the building.

#include <Scene/ZetScene.h>

#include <cstdio>
#include <string_view>

namespace {

// A storey with a wall whose body is one triangle, in millimetres.
constexpr std::string_view sample =
    "ISO-10303-21;HEADER;FILE_DESCRIPTION((''),'2;1');FILE_NAME('','',(''),(''),'','','');FILE_SCHEMA(('IFC4'));"
    "ENDSEC;DATA;\n"
    "#1=IFCPROJECT('0xScRe4drECQ4DMSqUjd6d',$,'Project',$,$,$,$,$,#2);#2=IFCUNITASSIGNMENT((#3));\n"
    "#3=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n"
    "#4=IFCLOCALPLACEMENT($,#5);#5=IFCAXIS2PLACEMENT3D(#6,$,$);#6=IFCCARTESIANPOINT((0.,0.,0.));\n"
    "#10=IFCBUILDINGSTOREY('2aStoreyGlobalId000000',$,'Level 1',$,$,#4,$,$,.ELEMENT.,0.);\n"
    "#11=IFCRELAGGREGATES('2aRel1',$,$,$,#1,(#10));\n"
    "#12=IFCRELCONTAINEDINSPATIALSTRUCTURE('2aRel2',$,$,$,(#20),#10);\n"
    "#20=IFCWALL('2aWallGlobalId00000000',$,'Wall-01',$,$,#4,#21,$,$);\n"
    "#21=IFCPRODUCTDEFINITIONSHAPE($,$,(#22));#22=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#23));\n"
    "#23=IFCTRIANGULATEDFACESET(#24,$,.F.,((1,2,3)),$);\n"
    "#24=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1000.,0.,0.),(0.,1000.,0.)));\n"
    "ENDSEC;END-ISO-10303-21;\n";

} // namespace

int main(int argc, char** argv)
{
    zet::scene::SceneOptions options;
    options.threads = 1;
    zet::scene::SceneResult const result =
        argc > 1 ? zet::scene::openScene(argv[1], options)
                 : zet::scene::openSceneFromMemory(std::span<char const>(sample.data(), sample.size()), options);
    if (!result.scene) {
        std::fprintf(stderr, "zetscene-example: %s\n", result.message.c_str());
        return 1;
    }
    zet::scene::Scene const& scene = *result.scene;
    std::printf("%zu meshes, %zu instances, %zu triangles\n", scene.meshes.size(), scene.instances.size(),
                scene.counts.triangles);
    for (zet::scene::MeshInfo const& info : scene.meshes) {
        if (info.mesh) {
            // Three floats a vertex, one array: what a GPU buffer, NumPy or a typed array takes as it is.
            auto const* positions = reinterpret_cast<float const*>(info.mesh->positions.data());
            std::printf("  %s: %zu vertices, first at (%g, %g, %g)\n", info.source.c_str(), info.mesh->positions.size(),
                        static_cast<double>(positions[0]), static_cast<double>(positions[1]),
                        static_cast<double>(positions[2]));
        }
    }
    for (std::uint32_t p = 0; p < scene.products.size(); ++p) {
        zet::scene::Product const& product = scene.products[p];
        if (product.instanceCount == 0) {
            continue;
        }
        std::printf("  %s %s '%s' in", product.ifcClass.c_str(), product.globalId.c_str(), product.name.c_str());
        for (std::uint32_t const up : scene.containers(p)) {
            std::printf(" %s", scene.products[up].ifcClass.c_str());
        }
        std::printf("\n");
    }
    return 0;
}
