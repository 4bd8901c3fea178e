#pragma once

#include "Ifc/Model/ExtractContextPrivate.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zet::ifc {

/// The surface style of each styled representation item, from every IfcStyledItem(Item, Styles, Name) of the file:
/// Styles holds IfcSurfaceStyle directly (IFC4) or inside IfcPresentationStyleAssignment (IFC2x3 form). Each
/// IfcSurfaceStyle is read once, from its IfcSurfaceStyleRendering (or else IfcSurfaceStyleShading).
class SurfaceStyles {
public:
    /// Reads every styled item of `context`'s file; each IfcSurfaceStyle goes once into `styles`.
    SurfaceStyles(ExtractContext const& context, std::vector<SurfaceStyle>& styles);

    /// Index in `styles` of the style given to `item`, if an IfcStyledItem gives it one.
    [[nodiscard]] std::optional<std::uint32_t> styleOf(Entity const& item) const;
    /// Index in `styles` of the first IfcSurfaceStyle among `styles` (the Styles of an IfcStyledItem `owner`), directly
    /// or in an IfcPresentationStyleAssignment; other styles are passed over.
    [[nodiscard]] std::optional<std::uint32_t> firstSurfaceStyle(Entity const& owner, std::span<Value const> styles);

private:
    ExtractContext const& context_;
    std::vector<SurfaceStyle>& styles_;
    std::unordered_map<std::uint32_t, std::uint32_t> itemStyles_;
    std::unordered_map<std::uint32_t, std::uint32_t> styleIndices_;

    std::optional<std::uint32_t> surfaceStyle(Entity const& style);
    std::optional<std::uint32_t> firstSurfaceStyle(Entity const& owner, std::span<Value const> styles, int depth);
    std::optional<Colour> colour(Entity const& colour) const;
    void readShading(Entity const& shading, SurfaceStyle& result) const;
};

} // namespace zet::ifc
