/*
 * Reads triangulated and polygonal face sets into geometry records, together with the texture and
 * colour maps that point at them. The constructor groups the file's maps by target; geometryOf
 * then answers from a cache or reads the set. A read runs in a fixed order: coordinates, point
 * numbers, faces, maps. Each stage filters the next: flags for usable coordinates decide the
 * usable point numbers, held in pointUsable_ for the set being read, and these decide which faces
 * are kept for the maps to follow. Bad points and faces are counted and reported, and a set left
 * without faces is skipped.
 */
#include "Ifc/Model/FaceSetMapsPrivate.h"
#include "Ifc/Model/FaceSetReaderPrivate.h"
#include "Ifc/Step/StepString.h"

#include <cmath>
#include <string>
#include <utility>

namespace zet::ifc {

namespace {

// Gives nothing for any name but T and F, including U and the empty name of an unset attribute, so
// that "unknown" is not mistaken for false.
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

// Builds the start of a report about partial losses: countOf(3, 12, "triangles left out") gives "3
// of 12 triangles left out".
std::string countOf(std::size_t part, std::size_t whole, char const* what)
{
    return std::to_string(part) + " of " + std::to_string(whole) + " " + what;
}

} // namespace

// A map refers to its face set and not the other way round, so finding a set's maps would take a
// walk over the file. Doing that walk once here and keying the maps by the target's position makes
// it a lookup in readMaps.
FaceSetReader::FaceSetReader(ExtractContext const& context, std::vector<FaceSetGeometry>& geometries,
                             TextureReader& textures)
    : context_(context), geometries_(geometries), textures_(textures)
{
    IfcTypes const& t = context.types;
    // When none of the three type names occurs there can be no map, and the walk over the
    // instances is saved.
    if (t.indexedTriangleTextureMap == absentType && t.indexedPolygonalTextureMap == absentType &&
        t.indexedColourMap == absentType) {
        return;
    }
    for (Entity const& map : context.file.entities) {
        // IfcIndexedTextureMap(Maps, MappedTo, TexCoords, ...) and IfcIndexedColourMap(MappedTo, ...)
        bool const texture = map.type == t.indexedTriangleTextureMap || map.type == t.indexedPolygonalTextureMap;
        // An absent type number matches no instance, so the comparisons also hold when only some
        // of the three types occur in the file.
        if (!texture && map.type != t.indexedColourMap) {
            continue;
        }
        // MappedTo is attribute 1 of a texture map but attribute 0 of a colour map. Any target
        // type is accepted here; whether a texture map suits its set is decided in readMaps.
        Entity const* const target =
            context.referenced(map, texture ? 1 : 0, {}, "MappedTo of " + std::string(context.typeName(map)), false);
        if (target != nullptr) {
            (texture ? textureMaps_ : colourMaps_)[context.position(*target)].push_back(context.position(map));
        }
    }
}

// Returns the set's index in geometries_, or nothing when it was skipped. Failures are cached like
// successes, so a set that is asked for repeatedly is read, and its faults reported, only once.
std::optional<std::uint32_t> FaceSetReader::geometryOf(Entity const& faceSet)
{
    auto const key = context_.position(faceSet);
    if (auto const it = read_.find(key); it != read_.end()) {
        return it->second;
    }
    IfcTypes const& t = context_.types;
    // Every type but the polygonal one is read with the attribute order of a triangulated set, so
    // callers must pass only types that share it.
    std::optional<FaceSetGeometry> geometry =
        faceSet.type == t.polygonalFaceSet ? readPolygonal(faceSet) : readTriangulated(faceSet);
    std::optional<std::uint32_t> index;
    if (geometry) {
        geometry->entityId = faceSet.id;
        // The size before the append is the index the new record will have. It is an index, not a
        // pointer, so it stays valid when the vector grows.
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
    // A bad point keeps its slot, since dropping it would shift the numbers of the points after
    // it. If row 3 of 4 is bad, `usable` is {1, 1, 0, 1}: triangle (1, 2, 4) survives and (1, 2,
    // 3) does not.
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
    // True even when every point is bad; the face loops then find nothing usable and skip the set.
    return true;
}

// Sets pointUsable_, with one flag per point number, and must run before any face is read. With
// coordinate flags {1, 0, 1, 1} and PnIndex (4, 2), point number 1 means position 4 and is usable,
// while number 2 selects a bad point: pnIndex becomes {4, 1} and pointUsable_ {1, 0}.
bool FaceSetReader::readPointIndex(Entity const& set, std::size_t attribute, FaceSetGeometry& geometry,
                                   std::vector<std::uint8_t> const& coordinateUsable)
{
    // Point numbers select positions directly, or through PnIndex when the set has one.
    if (context_.isUnset(set, attribute)) {
        pointUsable_ = coordinateUsable;
        return true;
    }
    auto const entries = context_.list(set, attribute);
    // `list` gives an empty span for a value of another kind too, so the kind is tested before
    // emptiness: a wrong kind skips the set, an empty list does not. The pointer is not null, as
    // the attribute was found set above.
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
        std::uint64_t const position = ExtractContext::oneBasedIndex(entries[i]);
        // The order of the tests matters: zero and too large positions are ruled out before
        // position - 1 is used as an index.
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

    // Only whether Normals is set can be settled here. Their number is compared with the point
    // numbers, which are not known until PnIndex has been read.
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
        // Normals are taken as a whole or not at all: a wrong count or one bad row clears them, so
        // normals is either empty or has one entry per point number. A value that is no list gives
        // zero rows and fails the count.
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
    // Rows start as left out and are marked once their triangle is stored, so the number of ones
    // equals triangles.size() and skipped rows need no extra step.
    std::vector<std::uint8_t> kept(rows.size(), 0);
    geometry.triangles.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto const corners = context_.file.elements(rows[i]);
        if (corners.size() != 3) {
            continue;
        }
        std::array<std::uint64_t, 3> triangle{ExtractContext::oneBasedIndex(corners[0]),
                                              ExtractContext::oneBasedIndex(corners[1]),
                                              ExtractContext::oneBasedIndex(corners[2])};
        bool usable = true;
        for (std::uint64_t const p : triangle) {
            // The && chain stops at the first failure, so pointUsable_ is not indexed with 0 - 1
            // or past its end. With 5 points, (1, 5, 6) fails on its last corner.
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
    // Comes last because the maps are fitted to the finished list of triangles and to `kept`.
    readMaps(set, geometry, kept);
    return geometry;
}

// Appends as it checks, so on false `out` may hold the first part of the loop. The caller must cut
// it back to its former size.
bool FaceSetReader::readLoop(std::span<Value const> indices, std::vector<std::uint64_t>& out) const
{
    std::size_t const pointCount = pointUsable_.size();
    for (Value const& value : indices) {
        std::uint64_t const p = ExtractContext::oneBasedIndex(value);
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
    std::vector<std::uint8_t> kept(references.size(), 0);
    for (std::size_t i = 0; i < references.size(); ++i) {
        Value const& reference = references[i];
        Entity const* const face = context_.referencedBy(
            set, reference, {t.indexedPolygonalFace, t.indexedPolygonalFaceWithVoids}, "an element of Faces");
        // An element that is no polygonal face has been reported by referencedBy; it is also
        // counted, so that the total below covers it.
        if (face == nullptr) {
            ++droppedFaces;
            continue;
        }
        // IfcIndexedPolygonalFace(CoordIndex); IfcIndexedPolygonalFaceWithVoids(CoordIndex, InnerCoordIndices)
        std::size_t const indexMark = faces.indices.size();
        // The marks remember both array lengths, so that a face found unusable halfway can be
        // undone.
        std::size_t const loopMark = faces.loopStarts.size();
        auto const outer = context_.list(*face, 0);
        // The length is tested first, so an outer loop that is too short appends nothing.
        bool usable = outer.size() >= 3 && readLoop(outer, faces.indices);
        if (usable) {
            // Records where the loop ends, which is where the next one begins. If indices had 10
            // entries, an outer loop of 4 points pushes 14, and a hole of 3 then pushes 17.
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
                    // A hole with a bad point number drops the whole face, since leaving out only
                    // the hole would fill an opening. A hole that is merely too short costs just
                    // itself.
                    usable = false;
                    break;
                }
                faces.loopStarts.push_back(faces.indices.size());
            }
        }
        if (!usable) {
            // Removes what this face appended, its outer loop and earlier holes included. Leftover
            // entries would be taken for part of the next face.
            faces.indices.resize(indexMark);
            faces.loopStarts.resize(loopMark);
            ++droppedFaces;
            continue;
        }
        // The last slot of loopStarts holds this face's end, which is also the start of the next
        // face's first loop. faceStarts and faceIds are extended only here, after the face has
        // passed, so they need no undoing.
        faces.faceStarts.push_back(faces.loopStarts.size() - 1);
        faces.faceIds.push_back(face->id);
        kept[i] = 1;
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
    // Tested after the reports above, so a skipped set still tells how many faces were lost.
    if (faces.faceCount() == 0) {
        context_.report(set, "the face set has no usable face: skipped");
        return std::nullopt;
    }
    readMaps(set, geometry, kept);
    return geometry;
}

// Needs the finished faces of `geometry` and a `kept` flag for each face row of the file. Every
// texture map that can be read is added, but at most one colour map is used.
void FaceSetReader::readMaps(Entity const& set, FaceSetGeometry& geometry, std::vector<std::uint8_t> const& kept)
{
    IfcTypes const& t = context_.types;
    auto const key = context_.position(set);
    if (auto const maps = textureMaps_.find(key); maps != textureMaps_.end()) {
        for (std::uint32_t const position : maps->second) {
            Entity const& map = context_.file.entities[position];
            // The constructor grouped maps by target without looking at the target's type, so a
            // triangle map may point at a polygonal set or the reverse. Such a map is reported and
            // `read` stays empty.
            bool const fits = geometry.kind == GeometryKind::polygonalFaceSet ? map.type == t.indexedPolygonalTextureMap
                                                                              : map.type == t.indexedTriangleTextureMap;
            std::optional<TextureMap> read;
            if (!fits) {
                context_.report(map, std::string(context_.typeName(map)) + " does not apply to an " +
                                         std::string(context_.typeName(set)) + ": ignored");
            } else if (geometry.kind == GeometryKind::polygonalFaceSet) {
                read = readPolygonalTextureMap(context_, textures_, map, geometry);
            } else {
                read = readTriangleTextureMap(context_, textures_, map, geometry, kept);
            }
            if (read) {
                geometry.textureMaps.push_back(std::move(*read));
            }
        }
    }
    if (auto const maps = colourMaps_.find(key); maps != colourMaps_.end()) {
        // A list in colourMaps_ is created together with its first entry, so front() exists.
        Entity const& map = context_.file.entities[maps->second.front()];
        if (maps->second.size() > 1) {
            context_.report(set, std::to_string(maps->second.size()) + " colour maps apply: the first, #" +
                                     std::to_string(map.id) + ", is used");
        }
        // If the first colour map turns out unusable the set has none; the others are not tried.
        geometry.colourMap = readColourMap(context_, map, kept);
    }
}

} // namespace zet::ifc
