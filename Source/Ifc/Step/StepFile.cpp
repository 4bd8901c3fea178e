/*
 * Serves lookups in a parsed file and manages the value segments they read. An id goes through the
 * index to a position in `entities`; the instance's first parameter index and count then select a
 * span of `values`, where a list or typed value holds the index of further values. Texts are cut
 * from `buffer` by offset and length.
 */
#include "Ifc/Step/StepFile.h"

#include "Ifc/Step/StepString.h"

namespace zet::ifc {

std::size_t StepValues::size() const
{
    std::size_t total = 0;
    for (StepArray<Value> const& segment : segments_) {
        total += segment.size();
    }
    return total;
}

StepArray<Value>& StepValues::segment(std::size_t number)
{
    // Growing may move the segment objects, so a reference kept from an earlier call must be
    // fetched again.
    if (number >= segments_.size()) {
        segments_.resize(number + 1);
    }
    return segments_[number];
}

void StepValues::shrinkToFit()
{
    for (StepArray<Value>& segment : segments_) {
        segment.shrinkToFit();
    }
}

std::optional<std::uint32_t> EntityIndex::find(std::uint64_t id) const
{
    // A filled dense table decides alone; a miss does not go on to the hash map. Slots hold
    // position plus one: 3 means position 2, 0 an absent id.
    if (!dense.empty()) {
        if (id < dense.size() && dense[id] != 0) {
            return dense[id] - 1;
        }
        return std::nullopt;
    }
    auto const it = sparse.find(id);
    if (it == sparse.end()) {
        return std::nullopt;
    }
    return it->second;
}

Entity const* StepFile::find(std::uint64_t id) const
{
    auto const position = index.find(id);
    return position ? &entities[*position] : nullptr;
}

Entity const* StepFile::resolve(Value const& value) const
{
    return value.kind == ValueKind::reference ? find(value.reference()) : nullptr;
}

std::optional<std::uint32_t> StepFile::typeNumber(std::string_view upperCaseName) const
{
    auto const it = typeNumbers.find(upperCaseName);
    if (it == typeNumbers.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::span<Value const> StepFile::parameters(Entity const& entity) const
{
    return values.span(entity.firstParameter, entity.parameterCount);
}

std::span<Value const> StepFile::elements(Value const& list) const
{
    if (list.kind != ValueKind::list) {
        return {};
    }
    return values.span(list.data(), list.size());
}

Value const& StepFile::unwrapped(Value const& value) const
{
    // A typed value may wrap another typed value; the parser bounds the depth.
    Value const* current = &value;
    // Each step follows data() to the one value wrapped, which may be a list, as in the records of
    // a complex instance.
    while (current->kind == ValueKind::typed) {
        current = &values[current->data()];
    }
    return *current;
}

std::string_view StepFile::rawText(Value const& value) const
{
    if (value.kind != ValueKind::string && value.kind != ValueKind::binary && value.kind != ValueKind::enumeration) {
        return {};
    }
    return {buffer.data() + value.data(), value.size()};
}

std::string StepFile::text(Value const& value) const
{
    if (value.kind != ValueKind::string) {
        return {};
    }
    return decodeStepString(rawText(value));
}

std::string StepFile::schema() const
{
    for (Entity const& entry : headerEntities) {
        if (typeName(entry) != "FILE_SCHEMA" || entry.parameterCount == 0) {
            continue;
        }
        // FILE_SCHEMA(('IFC4')) has one parameter, a list; for any other kind elements() is empty
        // and the search moves to the next entry.
        auto const names = elements(parameters(entry)[0]);
        if (!names.empty()) {
            return text(names[0]);
        }
    }
    return {};
}

} // namespace zet::ifc
