// A minimal host: builds an IFC-style triangulated face set, converts it into a
// renderer-ready set and prints what a drawing back end would receive.

#include <Generate/Draw/ZetDraw.h>

#include <cstdio>
#include <utility>

namespace draw = zet::generate::draw;
namespace _3d = zet::math::_3d;

int main()
{
    // A unit square as two triangles; point number 3 reuses position 0 through the map.
    std::vector<_3d::Point> vertices{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<_3d::Vector> normals(5, _3d::Vector{0, 0, 1});
    std::vector<draw::TexCoord> texCoords{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<std::array<std::uint64_t, 3>> triangles{{0, 1, 2}, {2, 3, 4}};
    std::vector<std::uint64_t> vertexIndexMap{0, 1, 2, 3, 0};
    std::vector<std::uint64_t> texCoordIndexMap{0, 1, 2, 3, 0};

    draw::TriangulatedFaceSet faceSet(std::move(vertices), std::move(normals), std::move(texCoords),
                                      std::move(triangles), std::move(vertexIndexMap), std::move(texCoordIndexMap));
    // Stand the square upright: a quarter turn about x.
    faceSet.transform(_3d::Matrix{std::array<double, 12>{1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0}});

    auto const mesh = draw::TriangulatedFaceSetOpenGL::createFromFaceSet(std::move(faceSet));
    std::printf("%zu vertices, %zu triangles\n", mesh.vertexData.vertices.size(), mesh.triangles.size());
    for (std::size_t i = 0; i < mesh.vertexData.vertices.size(); ++i) {
        auto const& p = mesh.vertexData.vertices[i];
        auto const& n = (*mesh.vertexData.normals)[i];
        auto const& t = (*mesh.vertexData.texCoords)[i];
        std::printf("  v%zu  position (%g, %g, %g)  normal (%g, %g, %g)  uv (%g, %g)\n", i, p.x, p.y, p.z, n.x, n.y,
                    n.z, static_cast<double>(t.u), static_cast<double>(t.v));
    }
    for (auto const& t : mesh.triangles) {
        std::printf("  triangle (%u, %u, %u)\n", t[0], t[1], t[2]);
    }
    return 0;
}
