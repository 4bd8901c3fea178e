#pragma once

#include "Ifc/Geometry/Boolean/MeshBooleanPrivate.h"
#include "Ifc/Model/ExtractContextPrivate.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace zet::ifc {

/// The openings that void each element, from the file's IfcRelVoidsElement(GlobalId, OwnerHistory, Name,
/// Description, RelatingBuildingElement, RelatedOpeningElement) instances, found once. A relation whose references
/// are missing or dangling is reported and left out.
class VoidsIndex {
public:
    /// Reads every IfcRelVoidsElement of `context`'s file.
    explicit VoidsIndex(ExtractContext const& context);

    /// The opening elements that void `element`, in file order, each once; empty for most elements.
    [[nodiscard]] std::span<Entity const* const> openingsOf(Entity const& element) const;

private:
    ExtractContext const& context_;
    std::unordered_map<std::uint32_t, std::vector<Entity const*>> openings_;
};

/// One representation item of a voided product as a mesh in the product's coordinates.
struct CutBody {
    geometry::Mesh mesh;                         ///< the item, its mapped items' transforms applied
    std::uint64_t itemId = 0;                    ///< id of the representation item
    std::string sourceType;                      ///< its upper-case type, for the records
    std::optional<std::uint32_t> style;          ///< its surface style
    StyleSource styleSource = StyleSource::none; ///< where the style came from
};

/// A voided product: its bodies and the bodies of its openings, all in the product's coordinates.
struct CutJob {
    Entity const* product = nullptr;         ///< the voided element
    std::size_t productIndex = 0;            ///< its place in TessellatedModel::products
    Transform placement = identityTransform; ///< product coordinates → world
    std::vector<CutBody> bodies;             ///< its items
    std::vector<geometry::Mesh> tools;       ///< every item of every opening
    std::vector<std::uint64_t> toolOpening;  ///< per tool: id of the opening element it belongs to
};

/// Cuts the bodies of every job by its tools on up to `threads` threads (0: one per hardware thread): result[j][b]
/// is body b of job j less its tools. The answers depend on the jobs alone, never on how the threads ran.
[[nodiscard]] std::vector<std::vector<geometry::SubtractOutcome>> cutAll(std::span<CutJob const> jobs,
                                                                         unsigned threads);

} // namespace zet::ifc
