#include "Ifc/Model/FaceSetReaderPrivate.h"
#include "Ifc/Step/StepString.h"

#include <cmath>
#include <string>
#include <utility>

namespace zet::ifc {

namespace {

/// A 1-based index as the file writes it; 0 for anything that is no positive integer.
std::uint64_t indexValue(Value const& value)
{
    if (value.kind != ValueKind::integer || value.integer() < 1) {
        return 0;
    }
    return static_cast<std::uint64_t>(value.integer());
}

std::optional<bool> logical(std::string_view name)
{
    if (name == "T") {
        return true;
    }
    if (name == "F") {
        return false;
    }
    return std::nullopt;
}

std::string countOf(std::size_t part, std::size_t whole, char const* what)
{
    return std::to_string(part) + " of " + std::to_string(whole) + " " + what;
}

} // namespace

FaceSetReader::FaceSetReader(ExtractContext const& context, std::vector<FaceSetGeometry>& geometries)
    : context_(context), geometries_(geometries)
{
    if (context.types.indexedTriangleTextureMap == absentType) {
        return;
    }
    for (Entity const& map : context.file.entities) {
        if (map.type != context.types.indexedTriangleTextureMap) {
            continue;
        }
        // IfcIndexedTriangleTextureMap(Maps, MappedTo, TexCoords, TexCoordIndex)
        Entity const* const target = context.referenced(map, 1, {}, "MappedTo of IfcIndexedTriangleTextureMap", false);
        if (target != nullptr) {
            textureMaps_[context.position(*target)].push_back(context.position(map));
        }
    }
}

std::optional<std::uint32_t> FaceSetReader::geometryOf(Entity const& faceSet)
{
    auto const key = context_.position(faceSet);
    if (auto const it = read_.find(key); it != read_.end()) {
        return it->second;
    }
    IfcTypes const& t = context_.types;
    std::optional<FaceSetGeometry> geometry =
        faceSet.type == t.polygonalFaceSet ? readPolygonal(faceSet) : readTriangulated(faceSet);
    std::optional<std::uint32_t> index;
    if (geometry) {
        geometry->entityId = faceSet.id;
        index = static_cast<std::uint32_t>(geometries_.size());
        geometries_.push_back(std::move(*geometry));
    }
    read_.emplace(key, index);
    return index;
}

bool FaceSetReader::readCoordinates(Entity const& set, FaceSetGeometry& geometry, std::vector<std::uint8_t>& usable)
{
    Entity const* const list = context_.referenced(set, 0, {context_.types.cartesianPointList3D}, "Coordinates", false);
    if (list == nullptr) {
        return false;
    }
    // IfcCartesianPointList3D(CoordList, TagList): only CoordList is read.
    auto const rows = context_.list(*list, 0);
    geometry.coordinates.resize(rows.size(), Vector3{0, 0, 0});
    usable.assign(rows.size(), 1);
    std::size_t bad = 0;
    std::size_t overflowing = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Vector3& point = geometry.coordinates[i];
        if (!context_.readVector(rows[i], 3, point)) {
            usable[i] = 0;
            ++bad;
        } else if (!context_.finiteInMetres(point)) {
            // Kept as the origin, as other bad points are, so that every coordinate of the record is usable.
            point = {0, 0, 0};
            usable[i] = 0;
            ++overflowing;
        }
    }
    if (rows.empty()) {
        context_.report(*list, "CoordList holds no points");
        return false;
    }
    if (bad != 0) {
        context_.report(
            *list, countOf(bad, rows.size(), "points are not three finite numbers: faces using them are left out"));
    }
    if (overflowing != 0) {
        context_.report(*list, countOf(overflowing, rows.size(),
                                       "points are not finite once scaled to metres: faces using them are left out"));
    }
    return true;
}

bool FaceSetReader::readPointIndex(Entity const& set, std::size_t attribute, FaceSetGeometry& geometry,
                                   std::vector<std::uint8_t> const& coordinateUsable)
{
    // Point numbers select positions directly, or through PnIndex when the set has one.
    if (context_.isUnset(set, attribute)) {
        pointUsable_ = coordinateUsable;
        return true;
    }
    auto const entries = context_.list(set, attribute);
    if (context_.attribute(set, attribute)->kind != ValueKind::list) {
        context_.report(set, "PnIndex is not a list: the face set is skipped");
        return false;
    }
    if (entries.empty()) {
        // The schema wants one entry at least; an empty list selects nothing, so it is read as no list.
        context_.report(set, "PnIndex is an empty list: read as absent");
        pointUsable_ = coordinateUsable;
        return true;
    }
    geometry.pnIndex.resize(entries.size());
    pointUsable_.assign(entries.size(), 1);
    std::size_t bad = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::uint64_t const position = indexValue(entries[i]);
        if (position == 0 || position > coordinateUsable.size() || coordinateUsable[position - 1] == 0) {
            // Kept in range for whoever walks the whole list; no kept face uses this point number.
            geometry.pnIndex[i] = 1;
            pointUsable_[i] = 0;
            ++bad;
        } else {
            geometry.pnIndex[i] = position;
        }
    }
    if (bad != 0) {
        context_.report(
            set, countOf(bad, entries.size(),
                         "PnIndex entries do not select a usable point: set to 1, faces using them are left out"));
    }
    return true;
}

std::optional<FaceSetGeometry> FaceSetReader::readTriangulated(Entity const& set)
{
    // IfcTriangulatedFaceSet(Coordinates, Normals, Closed, CoordIndex, PnIndex)
    FaceSetGeometry geometry;
    geometry.kind = GeometryKind::triangulatedFaceSet;
    std::vector<std::uint8_t> coordinateUsable;
    if (!readCoordinates(set, geometry, coordinateUsable)) {
        context_.report(set, "the face set has no usable Coordinates: skipped");
        return std::nullopt;
    }
    geometry.closed = logical(context_.enumeration(set, 2));

    bool normalsUsable = !context_.isUnset(set, 1);
    auto const pnEntries = context_.list(set, 4);
    if (!pnEntries.empty() && pnEntries[0].kind == ValueKind::list) {
        // IFC4 before its first addendum had NormalIndex (triples) here; its normals cannot be matched to points.
        context_.report(set, "the last attribute is a NormalIndex of early IFC4: it and the Normals are ignored");
        pointUsable_ = coordinateUsable;
        normalsUsable = false;
    } else if (!readPointIndex(set, 4, geometry, coordinateUsable)) {
        return std::nullopt;
    }
    // pointUsable_ has one flag per point number, whichever list numbers the points.
    std::size_t const pointCount = pointUsable_.size();

    if (normalsUsable) {
        auto const rows = context_.list(set, 1);
        geometry.normals.resize(rows.size());
        bool valid = rows.size() == pointCount;
        for (std::size_t i = 0; valid && i < rows.size(); ++i) {
            valid = context_.readVector(rows[i], 3, geometry.normals[i]);
        }
        if (!valid) {
            context_.report(set, "Normals are not one triple of numbers per point (" + std::to_string(rows.size()) +
                                     " for " + std::to_string(pointCount) + " points): ignored");
            geometry.normals.clear();
        }
    }

    auto const rows = context_.list(set, 3);
    std::vector<std::uint8_t> kept(rows.size(), 0);
    geometry.triangles.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto const corners = context_.file.elements(rows[i]);
        if (corners.size() != 3) {
            continue;
        }
        std::array<std::uint64_t, 3> triangle{indexValue(corners[0]), indexValue(corners[1]), indexValue(corners[2])};
        bool usable = true;
        for (std::uint64_t const p : triangle) {
            usable = usable && p != 0 && p <= pointCount && pointUsable_[p - 1] != 0;
        }
        if (usable) {
            geometry.triangles.push_back(triangle);
            kept[i] = 1;
        }
    }
    if (geometry.triangles.size() != rows.size()) {
        context_.report(set, countOf(rows.size() - geometry.triangles.size(), rows.size(),
                                     "triangles left out: not three point numbers in range of usable points"));
    }
    if (geometry.triangles.empty()) {
        context_.report(set, "the face set has no usable triangle: skipped");
        return std::nullopt;
    }
    if (auto const maps = textureMaps_.find(context_.position(set)); maps != textureMaps_.end()) {
        for (std::uint32_t const position : maps->second) {
            if (auto map = readTextureMap(context_.file.entities[position], geometry, rows.size(), kept)) {
                geometry.textureMaps.push_back(std::move(*map));
            }
        }
    }
    return geometry;
}

bool FaceSetReader::readLoop(std::span<Value const> indices, std::vector<std::uint64_t>& out) const
{
    std::size_t const pointCount = pointUsable_.size();
    for (Value const& value : indices) {
        std::uint64_t const p = indexValue(value);
        if (p == 0 || p > pointCount || pointUsable_[p - 1] == 0) {
            return false;
        }
        out.push_back(p);
    }
    return true;
}

std::optional<FaceSetGeometry> FaceSetReader::readPolygonal(Entity const& set)
{
    // IfcPolygonalFaceSet(Coordinates, Closed, Faces, PnIndex)
    IfcTypes const& t = context_.types;
    FaceSetGeometry geometry;
    geometry.kind = GeometryKind::polygonalFaceSet;
    std::vector<std::uint8_t> coordinateUsable;
    if (!readCoordinates(set, geometry, coordinateUsable)) {
        context_.report(set, "the face set has no usable Coordinates: skipped");
        return std::nullopt;
    }
    geometry.closed = logical(context_.enumeration(set, 1));
    if (!readPointIndex(set, 3, geometry, coordinateUsable)) {
        return std::nullopt;
    }

    PolygonalFaces& faces = geometry.faces;
    auto const references = context_.list(set, 2);
    std::size_t droppedFaces = 0;
    std::size_t droppedHoles = 0;
    for (Value const& reference : references) {
        Entity const* const face = context_.referencedBy(
            set, reference, {t.indexedPolygonalFace, t.indexedPolygonalFaceWithVoids}, "an element of Faces");
        if (face == nullptr) {
            ++droppedFaces;
            continue;
        }
        // IfcIndexedPolygonalFace(CoordIndex); IfcIndexedPolygonalFaceWithVoids(CoordIndex, InnerCoordIndices)
        std::size_t const indexMark = faces.indices.size();
        std::size_t const loopMark = faces.loopStarts.size();
        auto const outer = context_.list(*face, 0);
        bool usable = outer.size() >= 3 && readLoop(outer, faces.indices);
        if (usable) {
            faces.loopStarts.push_back(faces.indices.size());
        }
        if (usable && face->type == t.indexedPolygonalFaceWithVoids) {
            for (Value const& inner : context_.list(*face, 1)) {
                auto const loop = context_.file.elements(inner);
                if (loop.size() < 3) {
                    // A hole of fewer than three points has no area to cut.
                    ++droppedHoles;
                    continue;
                }
                if (!readLoop(loop, faces.indices)) {
                    usable = false;
                    break;
                }
                faces.loopStarts.push_back(faces.indices.size());
            }
        }
        if (!usable) {
            faces.indices.resize(indexMark);
            faces.loopStarts.resize(loopMark);
            ++droppedFaces;
            continue;
        }
        faces.faceStarts.push_back(faces.loopStarts.size() - 1);
        faces.faceIds.push_back(face->id);
    }
    if (droppedFaces != 0) {
        context_.report(
            set,
            countOf(droppedFaces, references.size(),
                    "faces left out: not a polygonal face of three or more point numbers in range of usable points"));
    }
    if (droppedHoles != 0) {
        context_.report(set, std::to_string(droppedHoles) + " holes of fewer than three points left out");
    }
    if (faces.faceCount() == 0) {
        context_.report(set, "the face set has no usable face: skipped");
        return std::nullopt;
    }
    return geometry;
}

std::string FaceSetReader::imageUrl(Entity const& texture) const
{
    // IfcImageTexture(RepeatS, RepeatT, Mode, TextureTransform, Parameter, URLReference)
    Value const* const url = context_.attribute(texture, 5);
    if (texture.type != context_.types.imageTexture || url == nullptr) {
        return {};
    }
    // Every map that applies the texture copies its URL: a long one would be copied as often.
    if (context_.file.unwrapped(*url).size > maxUrlBytes) {
        context_.report(texture, "URLReference is longer than " + std::to_string(maxUrlBytes) +
                                     " bytes, more than any path or URL needs: ignored");
        return {};
    }
    return context_.text(texture, 5);
}

std::optional<TriangleTextureMap> FaceSetReader::readTextureMap(Entity const& map, FaceSetGeometry const& geometry,
                                                                std::size_t fileTriangles,
                                                                std::vector<std::uint8_t> const& kept)
{
    IfcTypes const& t = context_.types;
    TriangleTextureMap result;
    result.entityId = map.id;
    for (Value const& reference : context_.list(map, 0)) {
        if (Entity const* const texture = context_.referencedBy(map, reference, {}, "an element of Maps")) {
            result.textures.push_back({texture->id, context_.shownTypeName(*texture), imageUrl(*texture)});
        }
    }
    Entity const* const vertices = context_.referenced(map, 2, {t.textureVertexList}, "TexCoords", false);
    if (vertices == nullptr) {
        context_.report(map, "the texture map has no texture coordinates: ignored");
        return std::nullopt;
    }
    // IfcTextureVertexList(TexCoordsList)
    auto const coordinates = context_.list(*vertices, 0);
    result.texCoords.resize(coordinates.size());
    for (std::size_t i = 0; i < coordinates.size(); ++i) {
        auto const pair = context_.file.elements(coordinates[i]);
        auto const s = pair.size() == 2 ? context_.number(pair[0]) : std::nullopt;
        auto const u = pair.size() == 2 ? context_.number(pair[1]) : std::nullopt;
        if (!s || !u || !std::isfinite(*s) || !std::isfinite(*u)) {
            context_.report(*vertices, "texture coordinate " + std::to_string(i + 1) +
                                           " is not two finite numbers: the map is ignored");
            return std::nullopt;
        }
        result.texCoords[i] = {*s, *u};
    }
    if (context_.isUnset(map, 3)) {
        if (result.texCoords.size() < geometry.pointCount()) {
            context_.report(map, "without TexCoordIndex the map needs one texture coordinate per point (" +
                                     std::to_string(result.texCoords.size()) + " for " +
                                     std::to_string(geometry.pointCount()) + "): ignored");
            return std::nullopt;
        }
        return result;
    }
    auto const rows = context_.list(map, 3);
    if (rows.size() != fileTriangles) {
        context_.report(map, "TexCoordIndex has " + std::to_string(rows.size()) + " entries for " +
                                 std::to_string(fileTriangles) + " triangles: the map is ignored");
        return std::nullopt;
    }
    result.texCoordIndex.reserve(geometry.triangles.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto const corners = context_.file.elements(rows[i]);
        std::array<std::uint64_t, 3> triangle{};
        bool usable = corners.size() == 3;
        for (std::size_t k = 0; usable && k < 3; ++k) {
            triangle[k] = indexValue(corners[k]);
            usable = triangle[k] != 0 && triangle[k] <= result.texCoords.size();
        }
        if (!usable) {
            context_.report(map, "TexCoordIndex entry " + std::to_string(i + 1) +
                                     " is not three indices in range of the texture coordinates: the map is ignored");
            return std::nullopt;
        }
        if (kept[i] != 0) {
            result.texCoordIndex.push_back(triangle);
        }
    }
    return result;
}

} // namespace zet::ifc
