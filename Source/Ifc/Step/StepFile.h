#pragma once

#include "Ifc/Step/StepArray.h"
#include "Ifc/Step/StepText.h"
#include "Ifc/Step/StepValue.h"
#include "Ifc/ZetIfcExport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zet::ifc {

/// One entity instance: `#id = TYPE(parameters);`, or a header entry (id 0) such as FILE_SCHEMA(...). 24 bytes: a
/// model holds millions, so the fields take the bits they need (the parser refuses input beyond them).
struct Entity {
    /// The instance id; 0 for header entries.
    std::uint64_t id = 0;
    /// Index of the first parameter in StepFile::values (see StepValues for its segment); the parameters are
    /// contiguous.
    std::uint64_t firstParameter : 40 = 0;
    /// Number of parameters, below 2^24.
    std::uint32_t parameterCount : 24 = 0;
    /// The type number, below 2^31; its upper-case name is StepFile::typeNames[type].
    std::uint32_t type : 31 = 0;
    /// True for a complex instance `#id = (A(...) B(...));`: its parameters are typed values, one per partial record,
    /// each wrapping the list of that record's parameters; `type` is then the empty name.
    bool complex : 1 = false;
    /// Line (1-based) on which the instance starts, for messages.
    std::uint32_t line = 0;

    /// The most parameters an instance may have.
    static constexpr std::uint32_t maxParameters = (std::uint32_t{1} << 24) - 1;
    /// The largest type number.
    static constexpr std::uint32_t maxType = (std::uint32_t{1} << 31) - 1;
};

static_assert(sizeof(Entity) == 24, "instances are kept in one dense array; keep them small");

/// Finds an entity by id: a dense table when ids are compact (as writers number them), a hash map otherwise.
struct ZETIFC_EXPORT EntityIndex {
    /// dense[id] is the position in StepFile::entities plus one, 0 for an absent id; empty when sparse is used.
    std::vector<std::uint32_t> dense;
    /// id → position, used when the ids are too scattered for a dense table.
    std::unordered_map<std::uint64_t, std::uint32_t> sparse;

    /// Position in StepFile::entities of the instance with this id, if there is one.
    [[nodiscard]] std::optional<std::uint32_t> find(std::uint64_t id) const;
};

/// Every parameter and list element of a file, in segments: the values one thread parsed stay in the segment it
/// filled, so that a parse on many threads has nothing to join. An index of a value (Entity::firstParameter, the
/// data() of a list or typed value) names its segment in the bits from `indexBits` up and its place in the segment
/// below them; the values of one list or one instance lie in one segment, so that index + i is the i-th of them.
class ZETIFC_EXPORT StepValues {
public:
    /// Bits of an index that give the place inside a segment.
    static constexpr unsigned indexBits = 32;
    /// The most values one segment holds.
    static constexpr std::uint64_t segmentCapacity = std::uint64_t{1} << indexBits;
    /// The most segments: the segment number must fit Entity::firstParameter's 40 bits beside the place.
    static constexpr std::size_t maxSegments = 256;

    /// The index of the value at `place` in `segment`.
    [[nodiscard]] static constexpr std::uint64_t indexOf(std::size_t segment, std::uint64_t place)
    {
        return (std::uint64_t{segment} << indexBits) | place;
    }
    /// The value at `index`, which must name a value of this store.
    [[nodiscard]] Value const& operator[](std::uint64_t index) const
    {
        return segments_[index >> indexBits][index & (segmentCapacity - 1)];
    }
    /// The `count` values from `index` on, which must lie in this store.
    [[nodiscard]] std::span<Value const> span(std::uint64_t index, std::size_t count) const
    {
        return count == 0 ? std::span<Value const>{}
                          : std::span<Value const>{&(*this)[index], count};
    }
    /// The number of values in all segments.
    [[nodiscard]] std::size_t size() const;
    /// The segments, by number; some may be empty.
    [[nodiscard]] std::span<StepArray<Value> const> segments() const { return segments_; }
    /// Gives back the room beyond each segment's values (see StepArray::shrinkToFit).
    void shrinkToFit();
    /// Segment `number`, made (empty) when the store has fewer; for the parser. number must be below maxSegments.
    [[nodiscard]] StepArray<Value>& segment(std::size_t number);

private:
    std::vector<StepArray<Value>> segments_;
};

/// Hash for looking up type names by view without building a string.
struct TypeNameHash {
    using is_transparent = void; ///< enables lookup by std::string_view
    /// Hash of the characters.
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

/// A parsed ISO 10303-21 file: the text it was read from and every instance, with their parameters in dense arrays
/// (one per stretch of the parse, see StepValues).
/// Strings, binaries and enumerations are offsets into `buffer`, so the file stays valid when moved.
/// The same text parsed on any number of threads gives the same file: the same instances in the same order, the
/// same values and type numbers; only the segment a value lies in, and so the indices, differ.
struct ZETIFC_EXPORT StepFile {
    /// The file's bytes: a memory map of the file or bytes held in memory.
    StepText buffer;
    /// Every parameter of every instance and every list element; lists point at their contiguous elements.
    StepValues values;
    /// The HEADER section's entries, in file order.
    StepArray<Entity> headerEntities;
    /// The DATA sections' instances, in file order.
    StepArray<Entity> entities;
    /// Upper-case type names by type number; number 0 is the empty name of complex instances.
    std::vector<std::string> typeNames;
    /// Type name → type number.
    std::unordered_map<std::string, std::uint32_t, TypeNameHash, std::equal_to<>> typeNumbers;
    /// Id → position in `entities`.
    EntityIndex index;

    /// The instance with this id, or null when the file has none.
    [[nodiscard]] Entity const* find(std::uint64_t id) const;
    /// The instance a reference value points at, or null when the value is no reference or its target is missing.
    [[nodiscard]] Entity const* resolve(Value const& value) const;
    /// The number of an upper-case type name, if some instance or typed value uses it.
    [[nodiscard]] std::optional<std::uint32_t> typeNumber(std::string_view upperCaseName) const;
    /// The upper-case type name of an instance.
    [[nodiscard]] std::string_view typeName(Entity const& entity) const { return typeNames[entity.type]; }
    /// The parameters of an instance.
    [[nodiscard]] std::span<Value const> parameters(Entity const& entity) const;
    /// The elements of a list value; empty for any other value.
    [[nodiscard]] std::span<Value const> elements(Value const& list) const;
    /// The value a typed value wraps; the value itself when it is not typed.
    [[nodiscard]] Value const& unwrapped(Value const& value) const;
    /// The raw characters of a string, binary or enumeration (without quotes or dots); empty for other values.
    [[nodiscard]] std::string_view rawText(Value const& value) const;
    /// A string value decoded to UTF-8 (see decodeStepString); empty for other values.
    [[nodiscard]] std::string text(Value const& value) const;
    /// The first schema named by FILE_SCHEMA, e.g. "IFC4X3_ADD2"; empty when the header names none.
    [[nodiscard]] std::string schema() const;
};

} // namespace zet::ifc
