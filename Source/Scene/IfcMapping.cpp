#include "IfcMapping.h"

#include "Ifc/Step/StepString.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace zet::scene {

namespace {

using generate::draw::Material;
using generate::draw::PolygonalFaceSetOpenGL;
using generate::draw::PolygonFace;
using generate::draw::TexCoord;
using generate::draw::TriangulatedFaceSet;
using math::_3d::Point;
using math::_3d::Vector;

constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();

std::string leftOut(std::size_t dropped, std::size_t total, char const* what)
{
    return std::to_string(dropped) + " of " + std::to_string(total) + " " + what;
}

// Resolves IFC point numbers (1-based, through PnIndex when there is one) to 0-based rows of Coordinates,
// answering `none` for a number that selects nothing.
class PointRows {
public:
    explicit PointRows(ifc::FaceSetGeometry const& geometry)
        : pnIndex_(geometry.pnIndex), coordinateCount_(geometry.coordinates.size()), pointCount_(geometry.pointCount())
    {}

    [[nodiscard]] std::uint64_t row(std::uint64_t pointNumber) const
    {
        if (pointNumber == 0 || pointNumber > pointCount_) {
            return none;
        }
        std::uint64_t const row = pnIndex_.empty() ? pointNumber : pnIndex_[pointNumber - 1];
        return row >= 1 && row <= coordinateCount_ ? row - 1 : none;
    }
    [[nodiscard]] std::size_t pointCount() const { return pointCount_; }

private:
    std::vector<std::uint64_t> const& pnIndex_;
    std::size_t coordinateCount_;
    std::size_t pointCount_;
};

std::vector<Point> pointsOf(std::vector<ifc::Vector3> const& coordinates)
{
    std::vector<Point> points;
    points.reserve(coordinates.size());
    for (auto const& c : coordinates) {
        points.push_back({c[0], c[1], c[2]});
    }
    return points;
}

std::vector<TexCoord> texCoordsOf(std::vector<std::array<double, 2>> const& coordinates)
{
    std::vector<TexCoord> texCoords;
    texCoords.reserve(coordinates.size());
    // Finite doubles beyond the floats' range are clamped, as the library clamps the coordinates it computes.
    auto const toFloat = [](double v) {
        return static_cast<float>(
            std::clamp(v, -double{std::numeric_limits<float>::max()}, double{std::numeric_limits<float>::max()}));
    };
    for (auto const& c : coordinates) {
        texCoords.push_back({toFloat(c[0]), toFloat(c[1])});
    }
    return texCoords;
}

// The texture map to apply, or null when there is none the lists can carry.
ifc::TextureMap const* usableTextureMap(ifc::FaceSetGeometry const& geometry, std::size_t pointCount,
                                        FaceSelection const& selection, std::vector<std::string>& notes)
{
    if (geometry.textureMaps.empty() || !selection.textured) {
        return nullptr;
    }
    if (geometry.textureMaps.size() > 1) {
        notes.push_back(std::to_string(geometry.textureMaps.size() - 1) +
                        " further texture maps ignored: one texture per set is drawn");
    }
    ifc::TextureMap const& map = geometry.textureMaps.front();
    bool fits = false;
    if (geometry.kind == ifc::GeometryKind::polygonalFaceSet) {
        fits = map.loopTexCoords.size() == geometry.faces.indices.size();
    } else {
        fits = map.texCoordIndex.empty() ? map.texCoords.size() >= pointCount
                                         : map.texCoordIndex.size() == geometry.triangles.size();
    }
    if (!fits) {
        notes.push_back("texture map #" + std::to_string(map.entityId) +
                        " does not match the faces: drawn without texture coordinates");
        return nullptr;
    }
    return &map;
}

// Whether face i of a set of `faces` faces is among the selected ones.
bool isSelected(FaceSelection const& selection, std::size_t i, std::size_t faces)
{
    return selection.groups.empty() || (selection.groups.size() == faces && selection.groups[i] == selection.group);
}

// The normal of a polygon given by its corners, by Newell's method: the sum over the edges, so that every corner
// counts, whatever the turn at any single one.
Vector newellNormal(std::vector<Point> const& corners)
{
    Vector n;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        Point const& a = corners[i];
        Point const& b = corners[(i + 1) % corners.size()];
        n += Vector{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
    }
    return n;
}

// Rotates `loop` to start at the corner whose turn (the corner, the next two) agrees best with the whole loop's
// normal, unless its first corner already agrees clearly: the face normal is taken from the first three corners.
void startAtConvexCorner(std::vector<std::uint32_t>& loop, std::vector<Point> const& vertices,
                         std::vector<Point>& scratch)
{
    std::size_t const n = loop.size();
    scratch.clear();
    for (std::uint32_t const v : loop) {
        scratch.push_back(vertices[v]);
    }
    Vector const normal = newellNormal(scratch);
    auto const turn = [&](std::size_t i) {
        Point const& a = scratch[i];
        Point const& b = scratch[(i + 1) % n];
        Point const& c = scratch[(i + 2) % n];
        return (b - a).cross(c - a).dot(normal);
    };
    double const first = turn(0);
    std::size_t best = 0;
    double bestTurn = first;
    for (std::size_t i = 1; i < n; ++i) {
        if (double const t = turn(i); t > bestTurn) {
            best = i;
            bestTurn = t;
        }
    }
    constexpr double clearly =
        1e-6; // relative to the best turn: below it the first three corners are all but collinear
    if (best != 0 && !(first > clearly * bestTurn)) {
        std::rotate(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(best), loop.end());
    }
}

} // namespace

math::_3d::Matrix worldMatrix(ifc::Transform const& transform, double lengthUnitInMetres, Vector const& shift)
{
    std::array<double, 12> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = transform[i] * lengthUnitInMetres;
    }
    values[9] += shift.x;
    values[10] += shift.y;
    values[11] += shift.z;
    return math::_3d::Matrix{values};
}

TriangulatedFaceSet toTriangulatedFaceSet(ifc::FaceSetGeometry const& geometry, std::vector<std::string>& notes,
                                          FaceSelection const& selection)
{
    PointRows const rows(geometry);
    std::size_t const pointCount = rows.pointCount();

    std::vector<Vector> fileNormals;
    if (!geometry.normals.empty()) {
        if (geometry.normals.size() == pointCount) {
            fileNormals.reserve(pointCount);
            for (auto const& n : geometry.normals) {
                fileNormals.push_back({n[0], n[1], n[2]});
            }
        } else {
            notes.push_back(std::to_string(geometry.normals.size()) + " normals for " + std::to_string(pointCount) +
                            " points: normals computed instead");
        }
    }
    ifc::TextureMap const* const map = usableTextureMap(geometry, pointCount, selection, notes);
    std::size_t const triangleCount = geometry.triangles.size();

    std::vector<std::array<std::uint64_t, 3>> triangles;
    triangles.reserve(geometry.triangles.size());
    std::vector<std::uint64_t> vertexIndexMap;
    std::vector<std::uint64_t> texCoordIndexMap;
    std::vector<Vector> normals;
    std::size_t dropped = 0;

    if (map == nullptr || map->texCoordIndex.empty()) {
        // IFC's own point numbers, 0-based.
        std::uint64_t const texCount = map != nullptr ? map->texCoords.size() : none;
        for (std::size_t i = 0; i < triangleCount; ++i) {
            if (!isSelected(selection, i, triangleCount)) {
                continue;
            }
            auto const& t = geometry.triangles[i];
            bool usable = true;
            for (std::uint64_t const p : t) {
                usable = usable && rows.row(p) != none && p <= texCount;
            }
            if (usable) {
                triangles.push_back({t[0] - 1, t[1] - 1, t[2] - 1});
            } else {
                ++dropped;
            }
        }
        if (!geometry.pnIndex.empty()) {
            vertexIndexMap.reserve(geometry.pnIndex.size());
            for (std::uint64_t const row : geometry.pnIndex) {
                vertexIndexMap.push_back(row - 1); // entries of unused point numbers are never read
            }
        }
        normals = std::move(fileNormals);
    } else {
        // One point number per distinct (point number, texture coordinate) pair, in order of first use. The pairs
        // of one IFC point number form a chain from `first[p]`; `next` links the point numbers of a chain.
        std::size_t const texCount = map->texCoords.size();
        std::vector<std::uint64_t> first(pointCount, none);
        std::vector<std::uint64_t> next;
        std::size_t const corners = geometry.triangles.size() * 3;
        next.reserve(corners);
        vertexIndexMap.reserve(corners);
        texCoordIndexMap.reserve(corners);
        if (!fileNormals.empty()) {
            normals.reserve(corners);
        }
        for (std::size_t i = 0; i < triangleCount; ++i) {
            if (!isSelected(selection, i, triangleCount)) {
                continue;
            }
            auto const& t = geometry.triangles[i];
            auto const& tex = map->texCoordIndex[i];
            bool usable = true;
            for (std::size_t k = 0; k < 3; ++k) {
                usable = usable && rows.row(t[k]) != none && tex[k] >= 1 && tex[k] <= texCount;
            }
            if (!usable) {
                ++dropped;
                continue;
            }
            std::array<std::uint64_t, 3> triangle{};
            for (std::size_t k = 0; k < 3; ++k) {
                std::uint64_t const p = t[k] - 1;
                std::uint64_t const uv = tex[k] - 1;
                std::uint64_t q = first[p];
                std::uint64_t* link = &first[p];
                while (q != none && texCoordIndexMap[q] != uv) {
                    link = &next[q];
                    q = next[q];
                }
                if (q == none) {
                    q = vertexIndexMap.size();
                    *link = q;
                    next.push_back(none);
                    vertexIndexMap.push_back(rows.row(t[k]));
                    texCoordIndexMap.push_back(uv);
                    if (!fileNormals.empty()) {
                        normals.push_back(fileNormals[p]);
                    }
                }
                triangle[k] = q;
            }
            triangles.push_back(triangle);
        }
    }
    if (dropped != 0) {
        notes.push_back(leftOut(dropped, geometry.triangles.size(), "triangles left out: indices out of range"));
    }
    std::vector<TexCoord> texCoords = map != nullptr ? texCoordsOf(map->texCoords) : std::vector<TexCoord>{};
    return TriangulatedFaceSet(pointsOf(geometry.coordinates), std::move(normals), std::move(texCoords),
                               std::move(triangles), std::move(vertexIndexMap), std::move(texCoordIndexMap));
}

PolygonalFaceSetOpenGL toPolygonalFaceSet(ifc::FaceSetGeometry const& geometry, std::vector<std::string>& notes,
                                          FaceSelection const& selection)
{
    PolygonalFaceSetOpenGL set;
    PolygonalMapping work;
    toPolygonalFaceSet(geometry, notes, selection, set, work);
    return set;
}

void toPolygonalFaceSet(ifc::FaceSetGeometry const& geometry, std::vector<std::string>& notes,
                        FaceSelection const& selection, PolygonalFaceSetOpenGL& set, PolygonalMapping& work)
{
    PointRows const rows(geometry);
    ifc::PolygonalFaces const& faces = geometry.faces;
    ifc::TextureMap const* const map = usableTextureMap(geometry, rows.pointCount(), selection, notes);
    set.vertices.clear();
    set.normals.clear();
    set.texCoords.reset();
    set.texCoordsTransformer.reset();
    set.referenceAxes = PolygonalFaceSetOpenGL{}.referenceAxes;
    set.sharpEdges = !geometry.smooth;

    // One vertex per row of Coordinates (with a texture map: per pair of row and texture coordinate), given in order
    // of first use; the vertex indices are 32-bit. The vertices of one row form a chain from first[row] through next.
    constexpr std::uint32_t noVertex = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t>& first = work.first;
    std::vector<std::uint32_t>& next = work.next;
    std::vector<std::uint64_t>& texOf = work.texOf;
    first.assign(geometry.coordinates.size(), noVertex);
    next.clear();
    texOf.clear();
    std::vector<TexCoord> texCoords;
    std::size_t const texCount = map != nullptr ? map->texCoords.size() : 0;
    auto const vertex = [&](std::uint64_t pointNumber, std::uint64_t uv) -> std::optional<std::uint32_t> {
        std::uint64_t const row = rows.row(pointNumber);
        if (row == none || (map != nullptr && (uv == 0 || uv > texCount))) {
            return std::nullopt;
        }
        std::uint32_t* link = &first[row];
        while (*link != noVertex && map != nullptr && texOf[*link] != uv) {
            link = &next[*link];
        }
        std::uint32_t const found = *link;
        if (found != noVertex) {
            return found;
        }
        if (set.vertices.size() >= noVertex) {
            return std::nullopt;
        }
        // `link` may point into `next`, which grows below.
        auto const added = static_cast<std::uint32_t>(set.vertices.size());
        *link = added;
        auto const& c = geometry.coordinates[row];
        set.vertices.push_back({c[0], c[1], c[2]});
        next.push_back(noVertex);
        if (map != nullptr) {
            texOf.push_back(uv);
            auto const& st = map->texCoords[uv - 1];
            texCoords.push_back({static_cast<float>(st[0]), static_cast<float>(st[1])});
        }
        return added;
    };

    // The faces already in the set are refilled in place, so that their loops keep their storage; a face taken
    // back (left out, or not needed this time) waits among the spare ones with its storage.
    std::size_t used = 0;
    auto const takeFace = [&]() -> PolygonFace& {
        if (used == set.faces.size()) {
            if (work.spareFaces.empty()) {
                set.faces.emplace_back();
            } else {
                set.faces.push_back(std::move(work.spareFaces.back()));
                work.spareFaces.pop_back();
            }
        }
        PolygonFace& face = set.faces[used++];
        face.outerLoop.clear();
        face.innerLoops.clear();
        return face;
    };

    std::size_t dropped = 0;
    for (std::size_t f = 0; f < faces.faceCount(); ++f) {
        if (!isSelected(selection, f, faces.faceCount())) {
            continue;
        }
        PolygonFace& face = takeFace();
        bool usable = true;
        for (std::size_t k = 0; usable && k < faces.loopCount(f); ++k) {
            auto const source = faces.loop(f, k);
            // The loop's place in `indices`, where its texture coordinates stand too.
            auto const at = static_cast<std::size_t>(source.data() - faces.indices.data());
            std::vector<std::uint32_t>& loop = k == 0 ? face.outerLoop : face.innerLoops.emplace_back();
            loop.reserve(source.size());
            for (std::size_t i = 0; i < source.size(); ++i) {
                auto const v = vertex(source[i], map != nullptr ? map->loopTexCoords[at + i] : 0);
                if (!v) {
                    usable = false;
                    break;
                }
                loop.push_back(*v);
            }
        }
        if (!usable || face.outerLoop.size() < 3) {
            ++dropped; // its vertices stay in the list, unused by any face
            --used;
            continue;
        }
        startAtConvexCorner(face.outerLoop, set.vertices, work.corners);
    }
    while (set.faces.size() > used) {
        work.spareFaces.push_back(std::move(set.faces.back()));
        set.faces.pop_back();
    }
    if (dropped != 0) {
        notes.push_back(leftOut(dropped, faces.faceCount(), "faces left out: indices out of range"));
    }
    if (map != nullptr) {
        set.texCoords = std::move(texCoords);
    }
}

Material materialOf(ifc::SurfaceStyle const* style)
{
    Material material;
    material.setSurfaceColor(unstyledColor);
    if (style == nullptr) {
        return material;
    }
    auto const color = [](ifc::Colour const& c, double factor = 1.0) {
        return generate::draw::Color{static_cast<float>(c.red * factor), static_cast<float>(c.green * factor),
                                     static_cast<float>(c.blue * factor)};
    };
    if (style->surfaceColour) {
        material.setSurfaceColor(color(*style->surfaceColour));
    }
    if (style->transparency) {
        material.setOpacity(static_cast<float>(1.0 - *style->transparency));
    }
    if (style->diffuseColour) {
        material.setDiffuseColor(color(*style->diffuseColour));
    }
    if (style->specularColour) {
        material.setSpecularColor(color(*style->specularColour));
    } else if (style->specularFactor && style->surfaceColour) {
        material.setSpecularColor(color(*style->surfaceColour, *style->specularFactor));
    }
    // The library keeps one highlight number: a Phong exponent. A microfacet roughness r spreads about as much as the
    // exponent 2 / r^2 - 2.
    if (style->specularExponent) {
        material.setSpecularHighlight(static_cast<float>(*style->specularExponent));
    } else if (style->specularRoughness) {
        double const r = std::max(*style->specularRoughness, 1e-3);
        material.setSpecularHighlight(static_cast<float>(std::min(2.0 / (r * r) - 2.0, 1e6)));
    }
    using Reflectance = Material::Reflectance;
    static constexpr std::array<Reflectance, 11> methods{
        Reflectance::NotDefined, Reflectance::Blinn,   Reflectance::Flat,    Reflectance::Glass,
        Reflectance::Matt,       Reflectance::Metal,   Reflectance::Mirror,  Reflectance::Phong,
        Reflectance::Plastic,    Reflectance::Strauss, Reflectance::Physical};
    material.setReflectanceMehod(methods.at(static_cast<std::size_t>(style->reflectance)));
    material.setName(ifc::shortenedText(style->name, shownNameBytes));
    return material;
}

} // namespace zet::scene
