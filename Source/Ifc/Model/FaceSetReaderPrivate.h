#pragma once

#include "Ifc/Model/ExtractContextPrivate.h"
#include "Ifc/Model/TextureReaderPrivate.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zet::ifc {

/// Reads IfcTriangulatedFaceSet and IfcPolygonalFaceSet instances into FaceSetGeometry records, each instance once,
/// with the texture maps (IfcIndexedTriangleTextureMap, IfcIndexedPolygonalTextureMap) and the IfcIndexedColourMap
/// that map onto them. Every index is checked against the lists it selects from; what is out of range is left out and
/// reported.
class FaceSetReader {
public:
    /// Reads from `context` and appends to `geometries`, the maps' textures through `textures`; finds the file's
    /// texture and colour maps up front.
    FaceSetReader(ExtractContext const& context, std::vector<FaceSetGeometry>& geometries, TextureReader& textures);

    /// Index in `geometries` of the face set `faceSet`, read on first use; nothing when it holds no usable face.
    [[nodiscard]] std::optional<std::uint32_t> geometryOf(Entity const& faceSet);

private:
    ExtractContext const& context_;
    std::vector<FaceSetGeometry>& geometries_;
    TextureReader& textures_;
    /// Positions of the texture maps and colour maps of each set, by the set's position.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> textureMaps_;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> colourMaps_;
    std::unordered_map<std::uint32_t, std::optional<std::uint32_t>> read_;
    /// pointUsable_[p - 1] says whether point number p has a position; rebuilt for each set.
    std::vector<std::uint8_t> pointUsable_;

    bool readCoordinates(Entity const& set, FaceSetGeometry& geometry, std::vector<std::uint8_t>& usable);
    bool readPointIndex(Entity const& set, std::size_t attribute, FaceSetGeometry& geometry,
                        std::vector<std::uint8_t> const& coordinateUsable);
    std::optional<FaceSetGeometry> readTriangulated(Entity const& set);
    std::optional<FaceSetGeometry> readPolygonal(Entity const& set);
    bool readLoop(std::span<Value const> indices, std::vector<std::uint64_t>& out) const;
    void readMaps(Entity const& set, FaceSetGeometry& geometry, std::vector<std::uint8_t> const& kept);
};

} // namespace zet::ifc
