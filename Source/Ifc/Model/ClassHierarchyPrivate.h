#pragma once

#include "Ifc/Model/ExtractContextPrivate.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zet::ifc {

/// The subtypes of IfcProduct of one IFC release, by upper-case name (as StepFile spells type names).
class ClassHierarchy {
public:
    /// Adds `name` (as the schema spells it) under `parent` (empty for the root).
    void add(std::string_view name, std::string_view parent);
    /// True when the release defines `upperName`.
    [[nodiscard]] bool contains(std::string_view upperName) const;
    /// True when `upperName` is `upperClass` or one of its subtypes, however deep.
    [[nodiscard]] bool isA(std::string_view upperName, std::string_view upperClass) const;
    /// Every class as the schema spells it, in no particular order.
    [[nodiscard]] std::vector<std::string> spellings() const;

private:
    struct Entry {
        std::string spelling;
        std::string parent; // upper case; empty for IfcProduct
    };
    std::unordered_map<std::string, Entry> classes_;
};

/// The hierarchy of IfcProduct's subtypes in `schema`, written from the release's documentation.
[[nodiscard]] ClassHierarchy const& classHierarchy(Schema schema);

} // namespace zet::ifc
