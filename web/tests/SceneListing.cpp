// The native side of the viewer page's comparison (web/tests): the scene of an IFC file as JSON, per product with
// geometry its GlobalId, class and drawn triangles, and the totals; the page's test computes the same from what
// the WebAssembly build gives in the browser and requires them equal.

#include <Scene/ZetScene.h>

#include <cstdio>
#include <string>

namespace {

// GlobalIds and class names are IFC base-64 and upper-case letters; anything else is escaped all the same.
std::string quoted(std::string const& text)
{
    std::string out = "\"";
    for (char const c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
            out += buffer;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zetscene-listing FILE.ifc\n");
        return 2;
    }
    zet::scene::SceneOptions options;
    options.threads = 1;
    zet::scene::SceneResult const result = zet::scene::openScene(argv[1], options);
    if (!result.scene) {
        std::printf("{\"error\": %s}\n", quoted(result.message).c_str());
        return 1;
    }
    zet::scene::Scene const& scene = *result.scene;
    std::printf("{\"products\": [");
    char const* separator = "";
    for (zet::scene::Product const& product : scene.products) {
        if (product.instanceCount == 0) {
            continue;
        }
        std::size_t triangles = 0;
        for (std::uint32_t i = product.firstInstance; i < product.firstInstance + product.instanceCount; ++i) {
            zet::scene::Instance const& instance = scene.instances[i];
            auto const& mesh = scene.meshes[instance.mesh].mesh;
            if (instance.status == zet::scene::InstanceStatus::drawn && mesh) {
                triangles += mesh->triangles.size();
            }
        }
        std::printf("%s\n  [%s, %s, %zu]", separator, quoted(product.globalId).c_str(),
                    quoted(product.ifcClass).c_str(), triangles);
        separator = ",";
    }
    std::printf("],\n \"productsWithGeometry\": %zu, \"triangles\": %zu}\n", scene.counts.productsWithGeometry,
                scene.counts.triangles);
    return 0;
}
