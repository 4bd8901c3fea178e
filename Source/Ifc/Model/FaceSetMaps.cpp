/*
 * Turns the colour and texture maps of a face set into records whose entries line up with the
 * faces that were kept. A reader first loads its table of colours or texture coordinates, then
 * checks the file's index lists against that table and copies what belongs to kept faces. The
 * colour and triangle readers follow the file's row order through `kept`, while the polygonal
 * reader matches entries to faces by instance id. They run after the faces have been filtered. An
 * index or coordinate that fails its check drops the whole map, whereas an unreadable texture or
 * opacity is merely left out.
 */
#include "Ifc/Model/FaceSetMapsPrivate.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>

namespace zet::ifc {

namespace {

// The textures of Maps that can be read; the map stands without them (its surfaces then show their colour).
std::vector<std::uint32_t> mapTextures(ExtractContext const& context, TextureReader& textures, Entity const& map)
{
    // Textures that cannot be read leave no gap, so positions in the result can differ from
    // positions in Maps.
    std::vector<std::uint32_t> result;
    for (Value const& reference : context.list(map, 0)) {
        if (Entity const* const texture = context.referencedBy(map, reference, {}, "an element of Maps")) {
            if (auto const index = textures.textureOf(*texture)) {
                result.push_back(*index);
            }
        }
    }
    return result;
}

// TexCoords (IfcTextureVertexList(TexCoordsList)) of an IfcIndexedTextureMap; false, reported, when unusable.
bool readTexCoords(ExtractContext const& context, Entity const& map, std::vector<std::array<double, 2>>& out)
{
    Entity const* const vertices = context.referenced(map, 2, {context.types.textureVertexList}, "TexCoords", false);
    if (vertices == nullptr) {
        context.report(map, "the texture map has no texture coordinates: ignored");
        return false;
    }
    auto const coordinates = context.list(*vertices, 0);
    // Row i stays at out[i], because the map's one-based indices count these rows. An empty list
    // passes here with no coordinates; the callers' range checks then refuse any index into it.
    out.resize(coordinates.size());
    for (std::size_t i = 0; i < coordinates.size(); ++i) {
        auto const pair = context.file.elements(coordinates[i]);
        // The size is tested before an element is touched, so a row of another length counts as
        // two missing numbers and ends in the report below.
        auto const s = pair.size() == 2 ? context.number(pair[0]) : std::nullopt;
        auto const u = pair.size() == 2 ? context.number(pair[1]) : std::nullopt;
        if (!s || !u || !std::isfinite(*s) || !std::isfinite(*u)) {
            context.report(*vertices, "texture coordinate " + std::to_string(i + 1) +
                                          " is not two finite numbers: the map is ignored");
            return false;
        }
        out[i] = {*s, *u};
    }
    return true;
}

// Appends the texture coordinates of one loop; false when the list is not one index in range per corner.
bool appendLoop(std::span<Value const> indices, std::size_t corners, std::size_t texCount,
                std::vector<std::uint64_t>& out)
{
    // The indices stay one-based in `out`. Those before a bad one have already been appended when
    // this returns false, so a caller has to discard `out` or cut it back; the polygonal reader
    // gives up the whole map.
    if (indices.size() != corners) {
        return false;
    }
    for (Value const& value : indices) {
        std::uint64_t const uv = ExtractContext::oneBasedIndex(value);
        if (uv == 0 || uv > texCount) {
            return false;
        }
        out.push_back(uv);
    }
    return true;
}

} // namespace

std::optional<ColourMap> readColourMap(ExtractContext const& context, Entity const& map,
                                       std::vector<std::uint8_t> const& kept)
{
    // IfcIndexedColourMap(MappedTo, Opacity, Colours, ColourIndex); IfcColourRgbList(ColourList)
    ColourMap result;
    result.entityId = map.id;
    Entity const* const list = context.referenced(map, 2, {context.types.colourRgbList}, "Colours", false);
    if (list == nullptr) {
        context.report(map, "the colour map has no colours: ignored");
        return std::nullopt;
    }
    auto const rows = context.list(*list, 0);
    result.colours.reserve(rows.size());
    // One flag serves the whole list, so many components out of range give a single report.
    bool clamped = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto const rgb = context.file.elements(rows[i]);
        std::array<double, 3> c{};
        // A row that does not hold three values never enters the loop, and the first bad component
        // ends it, so rgb[k] is read only where it exists.
        bool usable = rgb.size() == 3;
        for (std::size_t k = 0; usable && k < 3; ++k) {
            auto const n = context.number(rgb[k]);
            // NaN compares false with both bounds, so the clamp could not bring it into range and
            // it is refused here. An infinite component is clamped like other values outside the
            // range, to 0 or 1.
            usable = n && !std::isnan(*n);
            if (usable) {
                clamped = clamped || *n < 0 || *n > 1;
                c[k] = std::clamp(*n, 0.0, 1.0);
            }
        }
        if (!usable) {
            context.report(*list,
                           "colour " + std::to_string(i + 1) + " is not three numbers: the colour map is ignored");
            return std::nullopt;
        }
        result.colours.push_back({c[0], c[1], c[2]});
    }
    if (clamped) {
        context.report(*list, "colour components outside [0, 1] clamped");
    }
    // The attribute is known to be present once isUnset is false, so its pointer can be
    // dereferenced. A bad opacity costs only itself: result.opacity keeps its initial value and
    // the colours still apply.
    if (!context.isUnset(map, 1)) {
        auto const opacity = context.number(*context.attribute(map, 1));
        if (!opacity || std::isnan(*opacity)) {
            context.report(map, "Opacity is not a number: ignored");
        } else {
            if (*opacity < 0 || *opacity > 1) {
                context.report(map, "Opacity " + std::to_string(*opacity) + " lies outside [0, 1]: clamped");
            }
            result.opacity = std::clamp(*opacity, 0.0, 1.0);
        }
    }
    auto const indices = context.list(map, 3);
    // The count is compared with the faces in the file, not with those kept, because ColourIndex
    // has an entry for a left-out face too.
    if (indices.size() != kept.size()) {
        context.report(map, "ColourIndex has " + std::to_string(indices.size()) + " entries for " +
                                std::to_string(kept.size()) + " faces: the colour map is ignored");
        return std::nullopt;
    }
    result.faceColours.reserve(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        std::uint64_t const colour = ExtractContext::oneBasedIndex(indices[i]);
        // Entries of left-out faces are checked as well, so an index out of range rejects the map
        // even where no kept face uses it.
        if (colour == 0 || colour > result.colours.size()) {
            context.report(map, "ColourIndex entry " + std::to_string(i + 1) +
                                    " is no index in range of the colours: the colour map is ignored");
            return std::nullopt;
        }
        // Stored zero-based and for kept faces only: with kept {1, 0, 1} and ColourIndex (2, 1,
        // 3), faceColours becomes {1, 2}.
        if (kept[i] != 0) {
            result.faceColours.push_back(static_cast<std::uint32_t>(colour - 1));
        }
    }
    return result;
}

std::optional<TextureMap> readTriangleTextureMap(ExtractContext const& context, TextureReader& textures,
                                                 Entity const& map, FaceSetGeometry const& geometry,
                                                 std::vector<std::uint8_t> const& kept)
{
    TextureMap result;
    result.entityId = map.id;
    result.textures = mapTextures(context, textures, map);
    if (!readTexCoords(context, map, result.texCoords)) {
        return std::nullopt;
    }
    // Without an index list the point numbers double as texture coordinate numbers, so each point
    // needs a coordinate; a surplus is accepted. texCoordIndex is left empty in this case.
    if (context.isUnset(map, 3)) {
        if (result.texCoords.size() < geometry.pointCount()) {
            context.report(map, "without TexCoordIndex the map needs one texture coordinate per point (" +
                                    std::to_string(result.texCoords.size()) + " for " +
                                    std::to_string(geometry.pointCount()) + "): ignored");
            return std::nullopt;
        }
        return result;
    }
    auto const rows = context.list(map, 3);
    if (rows.size() != kept.size()) {
        context.report(map, "TexCoordIndex has " + std::to_string(rows.size()) + " entries for " +
                                std::to_string(kept.size()) + " triangles: the map is ignored");
        return std::nullopt;
    }
    result.texCoordIndex.reserve(geometry.triangles.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto const corners = context.file.elements(rows[i]);
        std::array<std::uint64_t, 3> triangle{};
        // A row of another length skips the loop, and the first bad index ends it, so corners[k]
        // is read only when there are three.
        bool usable = corners.size() == 3;
        for (std::size_t k = 0; usable && k < 3; ++k) {
            triangle[k] = ExtractContext::oneBasedIndex(corners[k]);
            usable = triangle[k] != 0 && triangle[k] <= result.texCoords.size();
        }
        if (!usable) {
            context.report(map, "TexCoordIndex entry " + std::to_string(i + 1) +
                                    " is not three indices in range of the texture coordinates: the map is ignored");
            return std::nullopt;
        }
        // Copying only the kept rows, in file order, makes entry n belong to
        // geometry.triangles[n]: with kept {0, 1, 1} the second row becomes entry 0. The indices
        // stay one-based, unlike faceColours.
        if (kept[i] != 0) {
            result.texCoordIndex.push_back(triangle);
        }
    }
    return result;
}

std::optional<TextureMap> readPolygonalTextureMap(ExtractContext const& context, TextureReader& textures,
                                                  Entity const& map, FaceSetGeometry const& geometry)
{
    IfcTypes const& t = context.types;
    TextureMap result;
    result.entityId = map.id;
    result.textures = mapTextures(context, textures, map);
    if (!readTexCoords(context, map, result.texCoords)) {
        return std::nullopt;
    }
    PolygonalFaces const& faces = geometry.faces;
    // TexCoordsOf points at a face instance, so the id leads back to the face's position in the
    // record. This replaces `kept`, since faceIds holds the ids of kept faces only.
    std::unordered_map<std::uint64_t, std::size_t> faceOfId;
    faceOfId.reserve(faces.faceCount());
    for (std::size_t f = 0; f < faces.faceCount(); ++f) {
        faceOfId.emplace(faces.faceIds[f], f);
    }
    // Reports and yields the empty result in one step; std::nullopt converts to the reader's
    // return type at each `return fail(...)`.
    auto const fail = [&](Entity const& where, std::string const& what) {
        context.report(where, what + ": the texture map is ignored");
        return std::nullopt;
    };
    // The entries come in any order: first which one serves each face, then the coordinates in face order.
    // IfcTextureCoordinateIndices(TexCoordIndex, TexCoordsOf); ...WithVoids adds InnerTexCoordIndices.
    std::vector<Entity const*> entryOf(faces.faceCount(), nullptr);
    for (Value const& reference : context.list(map, 3)) {
        Entity const* const indices =
            context.referencedBy(map, reference, {t.textureCoordinateIndices, t.textureCoordinateIndicesWithVoids},
                                 "an element of TexCoordIndices");
        if (indices == nullptr) {
            return fail(map, "an element of TexCoordIndices is unusable");
        }
        Entity const* const face = context.referenced(
            *indices, 1, {t.indexedPolygonalFace, t.indexedPolygonalFaceWithVoids}, "TexCoordsOf", false);
        if (face == nullptr) {
            return fail(*indices, "TexCoordsOf names no polygonal face");
        }
        auto const it = faceOfId.find(face->id);
        if (it == faceOfId.end()) {
            continue; // a face the set left out (or another set's)
        }
        // A second entry for a face rejects the map instead of replacing the first, so the result
        // does not depend on the order of the list.
        if (entryOf[it->second] != nullptr) {
            return fail(*indices, "face #" + std::to_string(face->id) + " has texture coordinates twice");
        }
        // Only entries whose TexCoordsOf led to a face are stored. The second pass relies on that
        // when it dereferences the same attribute without a check.
        entryOf[it->second] = indices;
    }
    std::size_t const texCount = result.texCoords.size();
    // loopTexCoords runs parallel to faces.indices: element n is the coordinate of corner n. The
    // loops must therefore be appended in the record's order, face by face, the outer loop before
    // its holes.
    result.loopTexCoords.reserve(faces.indices.size());
    for (std::size_t f = 0; f < faces.faceCount(); ++f) {
        Entity const* const indices = entryOf[f];
        if (indices == nullptr) {
            return fail(map, "face #" + std::to_string(faces.faceIds[f]) + " has no texture coordinates");
        }
        // A face's loops lie one after the other in `indices`, so its coordinates follow the loop order.
        if (!appendLoop(context.list(*indices, 0), faces.loop(f, 0).size(), texCount, result.loopTexCoords)) {
            return fail(*indices, "TexCoordIndex is not one index in range of the texture coordinates per corner");
        }
        // One loop means the record has no hole for this face, so inner lists are not looked at,
        // even when the file gave holes that were all too small to keep.
        if (faces.loopCount(f) == 1) {
            continue;
        }
        // The record keeps the holes of three or more points, in file order; their coordinates are aligned with
        // InnerCoordIndices of the face as the file gives it.
        Entity const& face = *context.file.resolve(*context.attribute(*indices, 1));
        auto const holes = context.list(face, 1);
        // An entry of the plain type has no inner lists, so for a face with holes the empty span
        // fails the count test below.
        auto const holeCoordinates =
            indices->type == t.textureCoordinateIndicesWithVoids ? context.list(*indices, 2) : std::span<Value const>{};
        if (holeCoordinates.size() != holes.size()) {
            return fail(*indices,
                        "InnerTexCoordIndices does not give one list per hole of face #" + std::to_string(face.id));
        }
        for (std::size_t h = 0; h < holes.size(); ++h) {
            std::size_t const corners = context.file.elements(holes[h]).size();
            // Holes of fewer than three points must be skipped just as the face set reader skips
            // them, or the coordinates would slide against the corners. An outer loop of 4 points
            // with holes of 3, 2 and 5 has 4 + 3 + 5 = 12 corners in the record and gets 12
            // coordinates here.
            if (corners >= 3 &&
                !appendLoop(context.file.elements(holeCoordinates[h]), corners, texCount, result.loopTexCoords)) {
                return fail(*indices, "InnerTexCoordIndices is not one index in range per corner of the holes");
            }
        }
    }
    // The corner counts come from two places, the record for outer loops and the file for holes.
    // Equal totals are required so that the two arrays stay parallel.
    if (result.loopTexCoords.size() != faces.indices.size()) {
        return fail(map, "the holes of the faces do not match their texture coordinates");
    }
    return result;
}

} // namespace zet::ifc
