#pragma once

#include "Ifc/Model/ExtractContextPrivate.h"
#include "Ifc/Model/TextureReaderPrivate.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zet::ifc {

// The maps that give a face set's faces colours and texture coordinates. Each refers to the faces by their position
// in the file's lists; `kept[i]` says whether face i of the file (row i of CoordIndex, element i of Faces) is in the
// record, so that the map's entries follow the faces the record holds. A map that does not fit its set is reported
// and left out as a whole.

/// An IfcIndexedColourMap(MappedTo, Opacity, Colours, ColourIndex) of a set with `kept.size()` faces in the file.
[[nodiscard]] std::optional<ColourMap> readColourMap(ExtractContext const& context, Entity const& map,
                                                     std::vector<std::uint8_t> const& kept);

/// An IfcIndexedTriangleTextureMap(Maps, MappedTo, TexCoords, TexCoordIndex) of the triangulated set `geometry`.
[[nodiscard]] std::optional<TextureMap> readTriangleTextureMap(ExtractContext const& context, TextureReader& textures,
                                                               Entity const& map, FaceSetGeometry const& geometry,
                                                               std::vector<std::uint8_t> const& kept);

/// An IfcIndexedPolygonalTextureMap(Maps, MappedTo, TexCoords, TexCoordIndices) of the polygonal set `geometry`,
/// whose faces carry the ids of their IfcIndexedPolygonalFace (PolygonalFaces::faceIds); every corner of every kept
/// face must get a texture coordinate.
[[nodiscard]] std::optional<TextureMap> readPolygonalTextureMap(ExtractContext const& context, TextureReader& textures,
                                                                Entity const& map, FaceSetGeometry const& geometry);

} // namespace zet::ifc
