#pragma once

#include <bit>
#include <cstdint>

namespace zet::ifc {

/// What one parameter of an entity instance holds.
enum class ValueKind : std::uint8_t {
    null,        ///< `$`: an omitted optional value
    derived,     ///< `*`: a value the schema derives from others
    integer,     ///< 42
    real,        ///< 1.5E-3
    string,      ///< 'text', kept raw: escapes are decoded on request
    binary,      ///< "0FF", kept raw
    enumeration, ///< .ELEMENT. and the logicals .T., .F., .U.
    reference,   ///< #12
    list,        ///< ( ... ), its elements stored contiguously
    typed        ///< IFCLABEL('x'): one value with its defined type named
};

/// One parameter as parsed, 16 bytes. Texts stay in the file buffer and list elements in the file's value array,
/// so that parsing allocates nothing per character or per value.
struct Value {
    /// What the value is.
    ValueKind kind = ValueKind::null;
    /// list: element count; string, binary, enumeration: length of the raw text; typed: the type number.
    std::uint32_t size = 0;
    /// integer (two's complement), real (its bits), reference (the entity id), string/binary/enumeration (offset of
    /// the raw text in the buffer), list (index of the first element), typed (index of the one wrapped value).
    std::uint64_t data = 0;

    /// True for `$`.
    [[nodiscard]] constexpr bool isNull() const { return kind == ValueKind::null; }
    /// The integer of an integer value.
    [[nodiscard]] constexpr std::int64_t integer() const { return std::bit_cast<std::int64_t>(data); }
    /// The number of a real value.
    [[nodiscard]] constexpr double real() const { return std::bit_cast<double>(data); }
    /// The entity id of a reference.
    [[nodiscard]] constexpr std::uint64_t reference() const { return data; }

    /// An integer value.
    static constexpr Value makeInteger(std::int64_t v)
    {
        return {ValueKind::integer, 0, std::bit_cast<std::uint64_t>(v)};
    }
    /// A real value.
    static constexpr Value makeReal(double v) { return {ValueKind::real, 0, std::bit_cast<std::uint64_t>(v)}; }
};

static_assert(sizeof(Value) == 16, "values are kept in one dense array; keep them small");

} // namespace zet::ifc
