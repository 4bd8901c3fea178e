#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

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

/// One parameter as parsed, 12 bytes. Texts stay in the file buffer and list elements in the file's value array,
/// so that parsing allocates nothing per character or per value.
///
/// Numbers and references use all 64 bits of data() and have no size(); the kinds with a size (texts, lists,
/// typed values) keep 32 bits of it, and their data() (an offset or an index) has 56 bits, which is why the two
/// share the same 11 bytes: a model is mostly values, and every byte of one is about a tenth of the file again.
struct Value {
    /// What the value is.
    ValueKind kind = ValueKind::null;

    constexpr Value() = default;
    /// A value of `kind`. For texts, lists and typed values `data` must be at most maxSizedData (an offset into a
    /// text or an index of values, which no machine's memory reaches); for the other kinds `size` must be 0.
    constexpr Value(ValueKind valueKind, std::uint32_t valueSize, std::uint64_t valueData)
    {
        auto const high = static_cast<std::uint32_t>(valueData >> 32) | ((valueSize >> 24) << 24);
        if (std::is_constant_evaluated() || std::endian::native != std::endian::little) {
            kind = valueKind;
            sizeLow_ = static_cast<std::uint8_t>(valueSize);
            sizeMiddle_ = static_cast<std::uint16_t>(valueSize >> 8);
            dataLow_ = static_cast<std::uint32_t>(valueData);
            dataHigh_ = high;
            return;
        }
        // The same bytes as two whole words: written field by field, a value read back at once right after (as
        // the parser does with every one) waits for the small writes to land, which took a tenth of the parse.
        std::uint64_t const low = static_cast<std::uint64_t>(valueKind) | (std::uint64_t{valueSize & 0xFFFFFFU} << 8) |
                                  (std::uint64_t{static_cast<std::uint32_t>(valueData)} << 32);
        std::memcpy(static_cast<void*>(this), &low, sizeof low);
        std::memcpy(reinterpret_cast<unsigned char*>(this) + sizeof low, &high, sizeof high);
    }

    /// list: element count; string, binary, enumeration: length of the raw text; typed: the type number; 0 for
    /// the other kinds.
    [[nodiscard]] constexpr std::uint32_t size() const
    {
        std::uint32_t const low = sizeLow_ | (std::uint32_t{sizeMiddle_} << 8);
        return hasSize() ? low | ((dataHigh_ >> 24) << 24) : low;
    }
    /// integer (two's complement), real (its bits), reference (the entity id), string/binary/enumeration (offset of
    /// the raw text in the buffer), list (index of the first element in StepFile::values), typed (index of the one
    /// wrapped value there).
    [[nodiscard]] constexpr std::uint64_t data() const
    {
        std::uint64_t const all = dataLow_ | (std::uint64_t{dataHigh_} << 32);
        return hasSize() ? all & maxSizedData : all;
    }

    /// True for `$`.
    [[nodiscard]] constexpr bool isNull() const { return kind == ValueKind::null; }
    /// The integer of an integer value.
    [[nodiscard]] constexpr std::int64_t integer() const { return std::bit_cast<std::int64_t>(data()); }
    /// The number of a real value.
    [[nodiscard]] constexpr double real() const { return std::bit_cast<double>(data()); }
    /// The entity id of a reference.
    [[nodiscard]] constexpr std::uint64_t reference() const { return data(); }

    /// An integer value.
    static constexpr Value makeInteger(std::int64_t v)
    {
        return {ValueKind::integer, 0, std::bit_cast<std::uint64_t>(v)};
    }
    /// A real value.
    static constexpr Value makeReal(double v) { return {ValueKind::real, 0, std::bit_cast<std::uint64_t>(v)}; }

    /// The largest data() of a kind with a size.
    static constexpr std::uint64_t maxSizedData = (std::uint64_t{1} << 56) - 1;

private:
    // Byte 0 is the kind; bytes 1-3 the low 24 bits of the size; bytes 4-11 the data, whose top byte is the
    // size's high byte for the kinds with a size.
    std::uint8_t sizeLow_ = 0;
    std::uint16_t sizeMiddle_ = 0;
    std::uint32_t dataLow_ = 0;
    std::uint32_t dataHigh_ = 0;

    [[nodiscard]] constexpr bool hasSize() const
    {
        // string, binary, enumeration, list, typed
        return ((0x370U >> static_cast<unsigned>(kind)) & 1U) != 0;
    }
};

static_assert(sizeof(Value) == 12, "values are kept in dense arrays; keep them small");

} // namespace zet::ifc
