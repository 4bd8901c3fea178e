#pragma once

#include "Ifc/Model/ClassHierarchyPrivate.h"
#include "Ifc/Model/ExtractContextPrivate.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zet::ifc {

/// Which products a file's class filters let through, decided once per entity type of the file: a product passes
/// when `included` is empty or names its class or a supertype, and `excluded` names neither (a class `included`
/// names itself is not excluded by the same name). Classes follow the file's release; a type the release does not
/// define is placed by another release that does (the newest first), so that older or newer entities written
/// into a file still filter as their supertypes. Type objects (names ending in TYPE, or IFC2X3's STYLE) follow
/// their occurrences' class.
class ClassFilter {
public:
    /// For the file of `context`; names in any case. Names no release knows are reported once and ignored.
    ClassFilter(ExtractContext const& context, std::vector<std::string> const& included,
                std::vector<std::string> const& excluded);

    /// True when products of the type number `type` pass.
    [[nodiscard]] bool passes(std::uint32_t type);
    /// True when the type number `type` is `upperClass` or one of its subtypes.
    [[nodiscard]] bool isA(std::uint32_t type, std::string_view upperClass) const;

private:
    ExtractContext const& context_;
    std::vector<std::string> included_;
    std::vector<std::string> excluded_;
    // Per type number of the file: 0 not decided yet, 1 passes, 2 left out.
    std::vector<std::uint8_t> decided_;

    // The class `upperName` is placed by in the hierarchies: itself, or a type object's occurrence class.
    [[nodiscard]] std::string classOf(std::string_view upperName) const;
    [[nodiscard]] bool isA(std::string_view upperName, std::string_view upperClass) const;
};

} // namespace zet::ifc
