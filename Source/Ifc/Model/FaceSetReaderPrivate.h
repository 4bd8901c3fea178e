#pragma once

#include "Ifc/Model/ExtractContextPrivate.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zet::ifc {

/// Reads IfcTriangulatedFaceSet and IfcPolygonalFaceSet instances into FaceSetGeometry records, each instance once,
/// with the IfcIndexedTriangleTextureMaps that map onto them. Every index is checked against the lists it selects
/// from; what is out of range is left out and reported.
class FaceSetReader {
public:
    /// Longest URLReference of an IfcImageTexture read; longer ones are reported and read as empty.
    static constexpr std::size_t maxUrlBytes = 4096;

    /// Reads from `context` and appends to `geometries`; finds the file's texture maps up front.
    FaceSetReader(ExtractContext const& context, std::vector<FaceSetGeometry>& geometries);

    /// Index in `geometries` of the face set `faceSet`, read on first use; nothing when it holds no usable face.
    [[nodiscard]] std::optional<std::uint32_t> geometryOf(Entity const& faceSet);

private:
    ExtractContext const& context_;
    std::vector<FaceSetGeometry>& geometries_;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> textureMaps_;
    std::unordered_map<std::uint32_t, std::optional<std::uint32_t>> read_;
    /// pointUsable_[p - 1] says whether point number p has a position; rebuilt for each set.
    std::vector<std::uint8_t> pointUsable_;

    bool readCoordinates(Entity const& set, FaceSetGeometry& geometry, std::vector<std::uint8_t>& usable);
    bool readPointIndex(Entity const& set, std::size_t attribute, FaceSetGeometry& geometry,
                        std::vector<std::uint8_t> const& coordinateUsable);
    std::optional<FaceSetGeometry> readTriangulated(Entity const& set);
    std::optional<FaceSetGeometry> readPolygonal(Entity const& set);
    bool readLoop(std::span<Value const> indices, std::vector<std::uint64_t>& out) const;
    std::string imageUrl(Entity const& texture) const;
    std::optional<TriangleTextureMap> readTextureMap(Entity const& map, FaceSetGeometry const& geometry,
                                                     std::size_t fileTriangles, std::vector<std::uint8_t> const& kept);
};

} // namespace zet::ifc
