/*
 * Decides which entity types of a file pass a filter of included and excluded class names, and
 * suggests near matches for a misspelt name. The constructor checks the names against the class
 * hierarchies of three IFC releases, reports the unknown ones and keeps the rest in upper case.
 * passes then tests a type's name against both lists through isA, which first maps the name with
 * classOf, and remembers the verdict per type index. Comparisons rely on upper-case names
 * throughout.
 */
#include "Ifc/Model/ClassFilter.h"

#include "Ifc/Model/ClassFilterPrivate.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zet::ifc {

namespace {

// Changes ASCII letters only, so the result doesn't depend on the locale.
std::string upper(std::string_view name)
{
    std::string result(name);
    for (char& c : result) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return result;
}

// The releases a name is looked up in, the file's own first, then the others newest first.
std::array<Schema, 3> lookupOrder(Schema own)
{
    // The initial order already suits an IFC2X3 file; the branches below only remove the repeat of
    // the file's own release and bring in IFC2X3.
    std::array<Schema, 3> order{own, Schema::ifc4x3, Schema::ifc4};
    if (own == Schema::ifc4x3) {
        order[1] = Schema::ifc4;
        order[2] = Schema::ifc2x3;
    } else if (own == Schema::ifc4) {
        order[2] = Schema::ifc2x3;
    }
    return order;
}

// Levenshtein distance held in a single row: before row i is processed, row[j] is the distance
// from the first i - 1 characters of a to the first j of b. IFCSPASE to IFCSPACE gives 1, one
// substitution.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Keeps the previous row's value at j - 1, which the loop has already overwritten by the
        // time the substitution cost needs it.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t const above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

bool isKnownClass(std::string_view name)
{
    std::string const key = upper(name);
    for (Schema const schema : {Schema::ifc2x3, Schema::ifc4, Schema::ifc4x3}) {
        if (classHierarchy(schema).contains(key)) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> closestClasses(std::string_view name, std::size_t most)
{
    std::vector<std::string> names;
    for (Schema const schema : {Schema::ifc2x3, Schema::ifc4, Schema::ifc4x3}) {
        std::vector<std::string> const own = classHierarchy(schema).spellings();
        names.insert(names.end(), own.begin(), own.end());
    }
    std::sort(names.begin(), names.end());
    // A class present in several releases would otherwise take up several of the suggestions;
    // unique needs the sort above to bring equal spellings together.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::string const key = upper(name);
    std::vector<std::pair<std::size_t, std::string>> ranked;
    ranked.reserve(names.size());
    for (std::string& candidate : names) {
        // The move takes effect inside emplace_back, after the distance has been computed from the
        // intact candidate.
        ranked.emplace_back(editDistance(key, upper(candidate)), std::move(candidate));
    }
    std::size_t const kept = std::min(most, ranked.size());
    // Pairs compare by distance first and then by spelling, so ties come out alphabetically. Only
    // the first kept entries are put in order.
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept), ranked.end());
    // Names much farther than the nearest only add noise ("IfcSpase": IfcSpace, not IfcPile).
    std::vector<std::string> result;
    for (std::size_t i = 0; i < kept && ranked[i].first <= ranked[0].first + 1; ++i) {
        result.push_back(std::move(ranked[i].second));
    }
    return result;
}

ClassFilter::ClassFilter(ExtractContext const& context, std::vector<std::string> const& included,
                         std::vector<std::string> const& excluded)
    : context_(context), decided_(context.file.typeNames.size(), 0)
{
    std::vector<std::string> unknown;
    // Both lists go through the same check, and a name that is unknown in both is reported once,
    // provided it is spelt identically.
    for (auto [names, kept] : {std::pair{&included, &included_}, std::pair{&excluded, &excluded_}}) {
        for (std::string const& name : *names) {
            if (isKnownClass(name)) {
                kept->push_back(upper(name));
            } else if (std::find(unknown.begin(), unknown.end(), name) == unknown.end()) {
                unknown.push_back(name);
            }
        }
    }
    // A class asked for by name is not left out by the same name (--include IfcSpace beside the default exclusions).
    std::erase_if(excluded_, [&](std::string const& name) {
        return std::find(included_.begin(), included_.end(), name) != included_.end();
    });
    for (std::string const& name : unknown) {
        std::string message = "the class filter names " + name + ", which is no IFC product class: ignored";
        context_.report(std::move(message));
    }
}

std::string ClassFilter::classOf(std::string_view upperName) const
{
    // Looked up before any suffix is cut, so a class that a hierarchy knows keeps its full name
    // even if it ends in TYPE or STYLE.
    for (Schema const schema : lookupOrder(context_.schema)) {
        if (classHierarchy(schema).contains(upperName)) {
            return std::string(upperName);
        }
    }
    // A type object: IFCWALLTYPE as IFCWALL, IFC2X3's IFCDOORSTYLE as IFCDOOR.
    for (std::string_view const suffix : {std::string_view("TYPE"), std::string_view("STYLE")}) {
        // The size test keeps a name that consists of the suffix alone from becoming empty.
        if (upperName.size() > suffix.size() && upperName.ends_with(suffix)) {
            return std::string(upperName.substr(0, upperName.size() - suffix.size()));
        }
    }
    return std::string(upperName);
}

bool ClassFilter::isA(std::string_view upperName, std::string_view upperClass) const
{
    std::string const name = classOf(upperName);
    for (Schema const schema : lookupOrder(context_.schema)) {
        ClassHierarchy const& hierarchy = classHierarchy(schema);
        if (hierarchy.contains(name)) {
            // The first release that knows the name settles the answer, even when it is no; later
            // releases aren't asked, so the file's own hierarchy takes precedence.
            return hierarchy.isA(name, upperClass);
        }
    }
    // A name that no release knows has no ancestors to search, so it matches only itself.
    return name == upperClass;
}

bool ClassFilter::isA(std::uint32_t type, std::string_view upperClass) const
{
    return type < context_.file.typeNames.size() && isA(context_.file.typeNames[type], upperClass);
}

bool ClassFilter::passes(std::uint32_t type)
{
    // An index beyond the types known at construction has no name to test, so it passes only when
    // no inclusion list restricts the result.
    if (type >= decided_.size()) {
        return included_.empty();
    }
    // 0 means not decided yet, 1 passes and 2 fails, so the hierarchy searches run once per type
    // however many entities share it.
    if (decided_[type] == 0) {
        std::string_view const name = context_.file.typeNames[type];
        auto const named = [&](std::vector<std::string> const& classes) {
            return std::any_of(classes.begin(), classes.end(), [&](std::string const& c) { return isA(name, c); });
        };
        bool const pass = (included_.empty() || named(included_)) && !named(excluded_);
        decided_[type] = pass ? 1 : 2;
    }
    return decided_[type] == 1;
}

} // namespace zet::ifc
