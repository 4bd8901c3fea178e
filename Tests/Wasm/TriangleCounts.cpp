// zetdraw-triangle-counts [--threads N] FILE...: reads each IFC file through ZetIfc (openings cut on N threads,
// default 1, 0: one per hardware thread), makes every face set
// triangles through ZetDraw (polygonal faces through the GLU tessellator) and prints one line per product that has
// geometry, "#id TYPE GLOBALID triangles", under it one line per item (its face set's kind, points, faces, loops and
// triangles), then "total N products M triangles". Built natively and for WebAssembly,
// the two listings of the same file must be equal: the reader, the booleans and the tessellator give the same answer
// in the browser. Exit status 0, or 1 when a file cannot be read or a face set cannot be tessellated.
#include <Generate/Draw/ZetDraw.h>
#include <Ifc/Model/TessellatedModelReader.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <vector>

namespace {

namespace draw = zet::generate::draw;

/// The polygonal set as ZetDraw's set: its positions in point-number order (through PnIndex), loops 0-based.
draw::PolygonalFaceSetOpenGL toDrawSet(zet::ifc::FaceSetGeometry const& geometry)
{
    draw::PolygonalFaceSetOpenGL set;
    std::size_t const points = geometry.pointCount();
    set.vertices.reserve(points);
    for (std::size_t p = 0; p < points; ++p) {
        std::size_t const c = geometry.pnIndex.empty() ? p : static_cast<std::size_t>(geometry.pnIndex[p] - 1);
        auto const& xyz = geometry.coordinates[c];
        set.vertices.push_back({xyz[0], xyz[1], xyz[2]});
    }
    auto const loopOf = [](std::span<std::uint64_t const> loop) {
        std::vector<std::uint32_t> indices;
        indices.reserve(loop.size());
        for (std::uint64_t const n : loop) {
            indices.push_back(static_cast<std::uint32_t>(n - 1));
        }
        return indices;
    };
    auto const& faces = geometry.faces;
    set.faces.reserve(faces.faceCount());
    for (std::size_t f = 0; f < faces.faceCount(); ++f) {
        draw::PolygonFace face;
        face.outerLoop = loopOf(faces.loop(f, 0));
        for (std::size_t k = 1; k < faces.loopCount(f); ++k) {
            face.innerLoops.push_back(loopOf(faces.loop(f, k)));
        }
        set.faces.push_back(std::move(face));
    }
    return set;
}

/// Triangles of each geometry of the model, or nothing when one fails to tessellate.
std::optional<std::vector<std::uint64_t>> triangleCounts(zet::ifc::TessellatedModel const& model)
{
    draw::Tesselator tesselator;
    std::vector<std::uint64_t> counts;
    counts.reserve(model.geometries.size());
    for (auto const& geometry : model.geometries) {
        if (geometry.kind == zet::ifc::GeometryKind::triangulatedFaceSet) {
            counts.push_back(geometry.triangles.size());
            continue;
        }
        auto const mesh = tesselator.tesselate(toDrawSet(geometry));
        if (!mesh) {
            return std::nullopt;
        }
        counts.push_back(mesh->triangles.size());
    }
    return counts;
}

int list(char const* path, unsigned threads)
{
    zet::ifc::ExtractOptions options;
    options.threads = threads;
    auto const model = zet::ifc::readTessellatedModel(path, {}, options);
    auto const counts = triangleCounts(model);
    if (!counts) {
        std::fprintf(stderr, "%s: a face set could not be tessellated\n", path);
        return 1;
    }
    std::uint64_t total = 0;
    std::uint64_t products = 0;
    for (auto const& product : model.products) {
        std::uint64_t triangles = 0;
        for (auto const& item : product.items) {
            triangles += (*counts)[item.geometry];
        }
        if (product.items.empty()) {
            continue;
        }
        ++products;
        total += triangles;
        std::printf("#%llu %s %s %llu\n", static_cast<unsigned long long>(product.entityId), product.type.c_str(),
                    product.globalId.c_str(), static_cast<unsigned long long>(triangles));
        for (auto const& item : product.items) {
            auto const& geometry = model.geometries[item.geometry];
            bool const polygonal = geometry.kind == zet::ifc::GeometryKind::polygonalFaceSet;
            std::printf("  %s points %zu faces %zu loops %zu triangles %llu\n", polygonal ? "polygonal" : "triangulated",
                        geometry.pointCount(), polygonal ? geometry.faces.faceCount() : geometry.triangles.size(),
                        polygonal ? geometry.faces.loopStarts.size() - 1 : geometry.triangles.size(),
                        static_cast<unsigned long long>((*counts)[item.geometry]));
        }
    }
    std::printf("total %llu products %llu triangles\n", static_cast<unsigned long long>(products),
                static_cast<unsigned long long>(total));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    unsigned threads = 1;
    if (argc > 2 && std::strcmp(argv[1], "--threads") == 0) {
        char* end = nullptr;
        unsigned long const n = std::strtoul(argv[2], &end, 10);
        if (*argv[2] == '\0' || *end != '\0' || n > 1024) {
            std::fprintf(stderr, "--threads takes a number from 0 to 1024\n");
            return 2;
        }
        threads = static_cast<unsigned>(n);
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: zetdraw-triangle-counts [--threads N] FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = first; i < argc; ++i) {
        try {
            std::printf("%s\n", argv[i]);
            if (list(argv[i], threads) != 0) {
                status = 1;
            }
        } catch (std::exception const& e) {
            std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
            status = 1;
        }
    }
    return status;
}
