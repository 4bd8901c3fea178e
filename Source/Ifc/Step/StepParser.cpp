#include "Ifc/Step/StepParser.h"

#include "Ifc/Step/StepString.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace zet::ifc {

namespace {

// Sizes, type numbers and instance positions are stored in 32 bits; the checks against this limit
// come before the narrowing casts.
constexpr std::uint32_t maxCount = std::numeric_limits<std::uint32_t>::max();

// These tests compare plain ASCII ranges, so they do not depend on the locale and give a defined
// answer for bytes above 0x7F even where char is signed.
constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
constexpr bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// An exclamation mark may only open a keyword, as in user-defined type names; isKeywordPart does
// not accept it further on.
constexpr bool isKeywordStart(char c)
{
    return isLetter(c) || c == '_' || c == '!';
}
constexpr bool isKeywordPart(char c)
{
    return isLetter(c) || isDigit(c) || c == '_';
}
constexpr bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Printable ASCII is quoted as it is, and other bytes are spelled in hex so that the message stays
// readable: a line feed becomes byte 0x0A. The unsigned cast keeps both table indices within 0 to
// 15.
std::string describeCharacter(char c)
{
    auto const byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
        return std::string("'") + c + "'";
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    return std::string("byte 0x") + hex[byte >> 4] + hex[byte & 0xF];
}

/// One open list, typed value or record while its parameters are read; its elements collect on the scratch stack.
enum class FrameKind : std::uint8_t { parameters, record, list, typed };

// `start` is the height of the scratch stack when the frame opened, so everything above it belongs
// to the frame. `type` matters for records and typed values; lists carry 0.
struct Frame {
    FrameKind kind;
    std::uint32_t type;
    std::size_t start;
};

/// A first instance of a stretch of the DATA section, guessed: the '#' of `#digits =` after a ';' and blanks, at
/// or after `from`. A ';' in a string or a comment can fake one; the parse of the stretch before tells.
char const* guessInstanceStart(char const* from, char const* end)
{
    while (from < end) {
        auto const* semicolon = static_cast<char const*>(std::memchr(from, ';', static_cast<std::size_t>(end - from)));
        if (semicolon == nullptr) {
            return nullptr;
        }
        char const* q = semicolon + 1;
        while (q < end && (*q == ' ' || *q == '\n' || *q == '\r' || *q == '\t')) {
            ++q;
        }
        if (q < end && *q == '#') {
            char const* const hash = q++;
            char const* const digits = q;
            while (q < end && isDigit(*q)) {
                ++q;
            }
            while (q < end && (*q == ' ' || *q == '\t')) {
                ++q;
            }
            if (q > digits && q < end && *q == '=') {
                return hash;
            }
        }
        from = semicolon + 1;
    }
    return nullptr;
}

/// Thrown inside a stretch whose segment of values is full: the stretch ends before the instance it was reading,
/// and the one-pass parse goes on from there.
struct SegmentFull {};

/// What one thread parsed of a stretch of the DATA section, into tables of its own: its values fill a segment of
/// their own (`segment`, the number the file gives it), its type numbers are its own, its lines count from its
/// first byte. The typed values' type numbers are its own too, so where they lie is kept to renumber them.
struct Stretch {
    char const* start = nullptr; ///< the '#' of its first instance (a guess until the stretch before ends there)
    char const* limit = nullptr; ///< instances starting at or after this belong to the next stretch
    std::size_t segment = 0;
    StepFile part;
    std::vector<std::uint32_t> typedPlaces; ///< places in the segment of the typed values
    char const* stop = nullptr; ///< where its parse stopped: the next stretch's start, or the end of the section
    std::uint64_t lines = 0;    ///< line breaks between start and stop
    std::exception_ptr error;   ///< what ended its parse early, lines counted from start
    std::atomic<std::uint64_t> parsed{0}; ///< bytes parsed so far, for progress
};

/// Single pass over the buffer with an explicit stack for nested lists, so depth costs heap, never the call stack.
/// Each value is pushed once on the scratch stack and copied once into the file's value array when its list closes,
/// which keeps list elements contiguous and the cost linear. With several threads the DATA section is cut into
/// stretches at guessed instance starts; each is parsed alone, its values into a segment of their own that the file
/// keeps as it is, and its instances are joined in file order, so the file is the same as from one pass.
class Parser {
public:
    Parser(StepFile& file, ParseOptions const& options, char const* begin, char const* end)
        : file_(file), options_(options), begin_(begin), p_(begin_), end_(end), nextProgress_(options.progressStep)
    {
        file_.typeNames.emplace_back();
        file_.typeNumbers.emplace(std::string(), 0);
        segmentLimit_ = std::clamp<std::uint64_t>(options.segmentCapacity, 1, StepValues::segmentCapacity);
        useSegment(0);
    }

    void run(StepText const* text)
    {
        text_ = text;
        auto const size = static_cast<std::size_t>(end_ - begin_);
        // A first guess from what extrusion models hold; the arrays grow by remapping pages, not copying them.
        // Parsed in stretches, the DATA section's records are counted before the arrays are sized.
        if (options_.threads == 1) {
            auto const guess = std::min<std::uint64_t>(size / 16, StepValues::segmentCapacity);
            segment_->reserve(static_cast<std::size_t>(guess));
            file_.entities.reserve(size / 48);
        }

        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) {
            p_ += 3;
        }
        skipSpace();
        // Nothing at all is a common accident (an unfinished download, a wrong path): say so rather than
        // complain about the header.
        if (p_ == end_) {
            fail(size == 0 ? "the input is empty" : "the input holds only blanks and comments");
        }
        if (readKeyword(true) != "ISO-10303-21") {
            fail("the input does not start with ISO-10303-21;");
        }
        expect(';');
        skipSpace();
        if (readKeyword(true) != "HEADER") {
            fail("expected HEADER; after ISO-10303-21;");
        }
        expect(';');
        readHeader();
        readSections();
        file_.values.shrinkToFit();
        file_.entities.shrinkToFit();
        buildIndex();
        if (options_.progress) {
            options_.progress(size, size);
        }
    }

    /// Parses the instances of one stretch into `stretch.part`, lines counted from its start; stops at the first
    /// instance that starts at or after the limit, or at anything that is no instance.
    void runStretch(Stretch& stretch)
    {
        p_ = stretch.start;
        line_ = 0;
        useSegment(stretch.segment);
        typedPlaces_ = &stretch.typedPlaces;
        auto const bytes = static_cast<std::size_t>(stretch.limit - stretch.start);
        auto const guess = std::min<std::uint64_t>(bytes / 16, StepValues::segmentCapacity);
        segment_->reserve(static_cast<std::size_t>(guess));
        file_.entities.reserve(bytes / 48);
        try {
            while (true) {
                skipSpace();
                if (p_ == end_ || *p_ != '#' || p_ >= stretch.limit) {
                    break;
                }
                char const* const instanceStart = p_;
                std::uint64_t const instanceLine = line_;
                try {
                    readInstance();
                } catch (SegmentFull const&) {
                    // What the instance had put into the segment stays unused there.
                    p_ = instanceStart;
                    line_ = instanceLine;
                    break;
                }
                stretch.parsed.store(static_cast<std::uint64_t>(p_ - stretch.start), std::memory_order_relaxed);
            }
        } catch (...) {
            stretch.error = std::current_exception();
        }
        segment_->shrinkToFit();
        stretch.stop = p_;
        stretch.lines = line_;
        stretch.parsed.store(static_cast<std::uint64_t>(p_ - stretch.start), std::memory_order_relaxed);
    }

private:
    StepFile& file_;
    ParseOptions const& options_;
    /// The segment of file_.values this parse fills, and its number.
    StepArray<Value>* segment_ = nullptr;
    std::size_t segmentNumber_ = 0;
    std::uint64_t segmentLimit_ = StepValues::segmentCapacity;
    /// The number a full segment is followed by (the one-pass parse only; a stretch ends instead).
    std::size_t nextSegment_ = 1;
    /// Set in a stretch: where its typed values went, to be renumbered when the stretch joins the file.
    std::vector<std::uint32_t>* typedPlaces_ = nullptr;
    /// Typed values on the scratch stack, so that commits without any need not look for them.
    std::size_t typedOnScratch_ = 0;
    StepText const* text_ = nullptr;
    std::uint64_t released_ = 0; // bytes before this were handed back
    char const* begin_;
    char const* p_;
    char const* end_;
    std::uint64_t line_ = 1;
    std::optional<std::uint64_t> entityId_;
    std::vector<Value> scratch_;
    std::vector<Frame> frames_;
    std::string upperName_;
    /// Type names met lately, as the text spells them, by a cheap hash of their spelling: writers use a few types
    /// over and over, so most names are answered here without hashing them in full. The texts are the buffer's.
    struct RecentType {
        char const* text = nullptr;
        std::uint32_t length = 0;
        std::uint32_t number = 0;
    };
    std::array<RecentType, 256> recentTypes_{};
    std::uint64_t nextProgress_;

    [[noreturn]] void fail(std::string reason) const { throw StepError(line_, entityId_, std::move(reason)); }

    // Used where the input stops inside a construct; the line reported is then the one the cursor
    // has reached.
    [[noreturn]] void failAtEnd(char const* where) const
    {
        fail(std::string("unexpected end of input in ") + where + " (the file is truncated)");
    }

    void countLines(char const* from, char const* to)
    {
        line_ += static_cast<std::uint64_t>(std::count(from, to, '\n'));
    }

    void skipComment()
    {
        std::uint64_t const startLine = line_;
        char const* q = p_ + 2;
        while (true) {
            auto const* star = static_cast<char const*>(std::memchr(q, '*', static_cast<std::size_t>(end_ - q)));
            if (star == nullptr) {
                countLines(p_, end_);
                p_ = end_;
                throw StepError(startLine, entityId_, "a comment is not closed by */ (the file is truncated)");
            }
            if (star + 1 < end_ && star[1] == '/') {
                countLines(p_, star);
                p_ = star + 2;
                return;
            }
            q = star + 1;
        }
    }

    /// Steps over blanks, line breaks and comments. Most tokens follow one another directly: those are answered here,
    /// inline, and only the rest goes to the loop.
    [[gnu::always_inline]] void skipSpace()
    {
        if (p_ < end_ && static_cast<unsigned char>(*p_) > ' ' && *p_ != '/') [[likely]] {
            return;
        }
        skipSpaceLoop();
    }

    [[gnu::noinline]] void skipSpaceLoop()
    {
        while (p_ < end_) {
            char const c = *p_;
            if (c == '\n') {
                ++line_;
                ++p_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++p_;
            } else if (c == '/' && p_ + 1 < end_ && p_[1] == '*') {
                skipComment();
            } else {
                return;
            }
        }
    }

    // Steps over blanks first and consumes the character only on a match, so the cursor ends
    // directly behind it.
    void expect(char c)
    {
        skipSpace();
        if (p_ == end_) {
            fail(std::string("unexpected end of input, expected '") + c + "' (the file is truncated)");
        }
        if (*p_ != c) {
            fail(std::string("expected '") + c + "', found " + describeCharacter(*p_));
        }
        ++p_;
    }

    /// A keyword at p_ (empty when there is none); `withDash` admits the '-' of END-ISO-10303-21.
    std::string_view readKeyword(bool withDash = false)
    {
        // The result is a view into the buffer with its spelling unchanged. When it is empty the
        // cursor has not moved, so a caller can still name the character found there.
        char const* const start = p_;
        if (p_ == end_ || !isKeywordStart(*p_)) {
            return {};
        }
        ++p_;
        while (p_ < end_ && (isKeywordPart(*p_) || (withDash && *p_ == '-'))) {
            ++p_;
        }
        return {start, static_cast<std::size_t>(p_ - start)};
    }

    std::uint32_t intern(std::string_view raw)
    {
        auto const length = static_cast<std::uint32_t>(raw.size());
        // The characters before the end tell apart names that differ in their last but one, as the placements
        // IFCAXIS2PLACEMENT2D and 3D do, which follow one another in models of extrusions.
        std::size_t const slot = raw.size() < 2 ? 0
                                                : (length * 7U + static_cast<unsigned char>(raw[length - 1]) * 31U +
                                                   static_cast<unsigned char>(raw[length - 2]) * 61U +
                                                   static_cast<unsigned char>(raw[length / 2]) * 131U) %
                                                      recentTypes_.size();
        RecentType& recent = recentTypes_[slot];
        if (recent.length == length && recent.text != nullptr && std::memcmp(recent.text, raw.data(), length) == 0) {
            return recent.number;
        }
        std::string_view name = raw;
        if (std::any_of(raw.begin(), raw.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
            upperName_.assign(raw);
            for (char& c : upperName_) {
                if (c >= 'a' && c <= 'z') {
                    c = static_cast<char>(c - 'a' + 'A');
                }
            }
            name = upperName_;
        }
        std::uint32_t number = 0;
        if (auto const it = file_.typeNumbers.find(name); it != file_.typeNumbers.end()) {
            number = it->second;
        } else {
            if (file_.typeNames.size() > Entity::maxType) {
                fail("too many distinct type names");
            }
            number = static_cast<std::uint32_t>(file_.typeNames.size());
            file_.typeNames.emplace_back(name);
            file_.typeNumbers.emplace(std::string(name), number);
        }
        // Only names in the text are remembered: the other callers' names do not outlive them.
        if (raw.data() >= begin_ && raw.data() < end_) {
            recent = {raw.data(), length, number};
        }
        return number;
    }

    std::uint64_t readId()
    {
        if (p_ == end_) {
            failAtEnd("an instance id");
        }
        if (!isDigit(*p_)) {
            fail("expected digits after '#', found " + describeCharacter(*p_));
        }
        // 19 digits cannot overflow: only longer ids are summed with a look at the bound.
        std::uint64_t id = 0;
        char const* const exact = p_ + std::min<std::ptrdiff_t>(end_ - p_, 19);
        while (p_ < exact && isDigit(*p_)) {
            id = id * 10 + static_cast<std::uint64_t>(*p_ - '0');
            ++p_;
        }
        while (p_ < end_ && isDigit(*p_)) {
            auto const digit = static_cast<std::uint64_t>(*p_ - '0');
            if (id > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                fail("an instance id is too large");
            }
            id = id * 10 + digit;
            ++p_;
        }
        return id;
    }

    // Finds the closing quote and stores the text undecoded. A doubled quote is part of the text,
    // so 'it''s' is kept as the five characters it''s. Strings may span lines, hence the counting;
    // an unclosed one is reported at the line where it opened.
    Value readString()
    {
        char const* const start = ++p_;
        std::uint64_t const startLine = line_;
        while (true) {
            auto const* quote = static_cast<char const*>(std::memchr(p_, '\'', static_cast<std::size_t>(end_ - p_)));
            if (quote == nullptr) {
                countLines(p_, end_);
                p_ = end_;
                throw StepError(startLine, entityId_, "a string is not closed by ' (the file is truncated)");
            }
            countLines(p_, quote);
            if (quote + 1 < end_ && quote[1] == '\'') {
                p_ = quote + 2;
                continue;
            }
            p_ = quote + 1;
            return makeText(ValueKind::string, start, quote);
        }
    }

    // No lines need counting here or in readEnumeration, because a line feed is not an accepted
    // character and stops the scan. At least one digit is required.
    Value readBinary()
    {
        char const* const start = ++p_;
        while (p_ < end_ && isHexDigit(*p_)) {
            ++p_;
        }
        if (p_ == end_) {
            failAtEnd("a binary value");
        }
        if (*p_ != '"' || p_ == start) {
            fail("malformed binary value: expected hex digits closed by \"");
        }
        Value const value = makeText(ValueKind::binary, start, p_);
        ++p_;
        return value;
    }

    // Stores the name without its dots and in its original case, so .T. becomes the single
    // character T. Digits are accepted even in first place, and an empty name is refused.
    Value readEnumeration()
    {
        char const* const start = ++p_;
        while (p_ < end_ && isKeywordPart(*p_)) {
            ++p_;
        }
        if (p_ == end_) {
            failAtEnd("an enumeration");
        }
        if (*p_ != '.' || p_ == start) {
            fail("malformed enumeration: expected a name closed by '.'");
        }
        Value const value = makeText(ValueKind::enumeration, start, p_);
        ++p_;
        return value;
    }

    // Stores an offset from the start of the buffer instead of a pointer, which is what lets the
    // finished file be moved.
    Value makeText(ValueKind kind, char const* from, char const* to) const
    {
        auto const length = static_cast<std::uint64_t>(to - from);
        if (length > maxCount) {
            fail("a text is too long");
        }
        return {kind, static_cast<std::uint32_t>(length), static_cast<std::uint64_t>(from - begin_)};
    }

    /// A number at p_. The digits are summed while they are scanned; when the sum is exact in a double and the
    /// power of ten too (at most 19 digits, the sum below 2^53, the power within 10^22), one multiplication or
    /// division gives the correctly rounded number, as from_chars would: most numbers in models are of that kind.
    /// The others go to from_chars.
    Value readNumber()
    {
        char const* const start = p_;
        bool const negative = *p_ == '-';
        if (*p_ == '+' || *p_ == '-') {
            ++p_;
        }
        std::uint64_t mantissa = 0;
        std::ptrdiff_t digits = 0;
        auto const sumDigits = [&] {
            char const* const from = p_;
            while (p_ < end_ && isDigit(*p_)) {
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p_ - '0');
                ++p_;
            }
            digits += p_ - from;
            return p_ - from;
        };
        bool const integerDigits = sumDigits() != 0;
        bool isReal = false;
        bool negativeExponent = false;
        std::ptrdiff_t fractionDigits = 0;
        if (p_ < end_ && *p_ == '.') {
            isReal = true;
            ++p_;
            fractionDigits = sumDigits();
        }
        if (!integerDigits && fractionDigits == 0) {
            fail("malformed number");
        }
        std::ptrdiff_t exponent = 0;
        std::ptrdiff_t exponentDigits = 0;
        if (p_ < end_ && (*p_ == 'E' || *p_ == 'e')) {
            isReal = true;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) {
                negativeExponent = *p_ == '-';
                ++p_;
            }
            char const* const from = p_;
            while (p_ < end_ && isDigit(*p_)) {
                if (p_ - from < 8) {
                    exponent = exponent * 10 + (*p_ - '0');
                }
                ++p_;
            }
            exponentDigits = p_ - from;
            if (exponentDigits == 0) {
                fail("malformed number: the exponent has no digits");
            }
        }
        if (digits <= 19) {
            if (!isReal && mantissa <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                auto const magnitude = static_cast<std::int64_t>(mantissa);
                return Value::makeInteger(negative ? -magnitude : magnitude);
            }
            std::ptrdiff_t const power = (negativeExponent ? -exponent : exponent) - fractionDigits;
            if (isReal && exponentDigits < 8 && mantissa <= (std::uint64_t{1} << 53) && power >= -22 && power <= 22) {
                static constexpr std::array<double, 23> tens{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
                auto const sum = static_cast<double>(mantissa);
                double const real = power >= 0 ? sum * tens[static_cast<std::size_t>(power)]
                                               : sum / tens[static_cast<std::size_t>(-power)];
                return Value::makeReal(negative ? -real : real);
            }
        }
        return readNumberSlowly(start, negativeExponent, isReal);
    }

    /// The numbers readNumber does not answer itself, [start, p_), by from_chars.
    Value readNumberSlowly(char const* start, bool negativeExponent, bool isReal) const
    {
        char const* const from = *start == '+' ? start + 1 : start;
        if (!isReal) {
            std::int64_t integer = 0;
            auto const [ptr, ec] = std::from_chars(from, p_, integer);
            if (ec == std::errc{} && ptr == p_) {
                return Value::makeInteger(integer);
            }
            // Integers beyond 64 bits are kept as the nearest real.
        }
        double real = 0.0;
        auto const [ptr, ec] = std::from_chars(from, p_, real, std::chars_format::general);
        if (ec == std::errc::result_out_of_range) {
            double const sign = *start == '-' ? -1.0 : 1.0;
            real = negativeExponent ? sign * 0.0 : sign * std::numeric_limits<double>::infinity();
        } else if (ec != std::errc{} || ptr != p_) {
            fail("malformed number");
        }
        return Value::makeReal(real);
    }

    // The first character alone decides the kind, and the caller must have checked that there is
    // one. Lists and typed values are not handled here, since readParameters opens frames for
    // them.
    Value readSimpleValue()
    {
        char const c = *p_;
        switch (c) {
        case '$':
            ++p_;
            return {ValueKind::null, 0, 0};
        case '*':
            ++p_;
            return {ValueKind::derived, 0, 0};
        case '#':
            ++p_;
            // The target is not looked up, so an instance may refer to one that comes later in the
            // file.
            return {ValueKind::reference, 0, readId()};
        case '\'':
            return readString();
        case '"':
            return readBinary();
        case '.':
            return readEnumeration();
        default:
            if (isDigit(c) || c == '+' || c == '-') {
                return readNumber();
            }
            fail("unexpected " + describeCharacter(c) + " where a parameter was expected");
        }
    }

    // Expects the cursor on '(' and consumes it. The outer parenthesis counts as a level too: with
    // a limit of 2, X((1)) passes and X(((1))) fails.
    void openFrame(FrameKind kind, std::uint32_t type)
    {
        if (frames_.size() >= options_.maxNestingDepth) {
            fail("lists are nested deeper than " + std::to_string(options_.maxNestingDepth));
        }
        frames_.push_back({kind, type, scratch_.size()});
        ++p_;
    }

    void useSegment(std::size_t number)
    {
        segment_ = &file_.values.segment(number);
        segmentNumber_ = number;
    }

    /// Makes room for `count` more values in the segment: a full one is followed by a new segment on the one-pass
    /// parse, and ends a stretch.
    void roomFor(std::size_t count)
    {
        if (segment_->size() + count <= segmentLimit_) {
            return;
        }
        if (typedPlaces_ != nullptr) {
            throw SegmentFull{};
        }
        if (count > segmentLimit_) {
            fail("a list holds too many values");
        }
        if (nextSegment_ >= StepValues::maxSegments) {
            fail("too many values");
        }
        segment_->shrinkToFit();
        useSegment(nextSegment_++);
    }

    /// Moves the scratch values from `start` on into the value array; answers where they went and how many.
    std::pair<std::uint64_t, std::uint32_t> commit(std::size_t start)
    {
        std::size_t const count = scratch_.size() - start;
        if (count > maxCount) {
            fail("a list holds too many values");
        }
        roomFor(count);
        auto const place = static_cast<std::uint64_t>(segment_->size());
        if (typedOnScratch_ != 0) {
            noteTypedValues(start, place);
        }
        segment_->append(scratch_.data() + start, scratch_.data() + scratch_.size());
        scratch_.resize(start);
        return {StepValues::indexOf(segmentNumber_, place), static_cast<std::uint32_t>(count)};
    }

    /// Counts off the typed values among the scratch values from `start` on, which go to `place` on; a stretch keeps
    /// where they go.
    void noteTypedValues(std::size_t start, std::uint64_t place)
    {
        for (std::size_t i = start; i < scratch_.size(); ++i) {
            if (scratch_[i].kind == ValueKind::typed) {
                --typedOnScratch_;
                if (typedPlaces_ != nullptr) {
                    typedPlaces_->push_back(static_cast<std::uint32_t>(place + (i - start)));
                }
            }
        }
    }

    /// Pushes a typed value onto the scratch stack.
    void pushTyped(std::uint32_t type, std::uint64_t wrapped)
    {
        scratch_.push_back({ValueKind::typed, type, wrapped});
        ++typedOnScratch_;
    }

    /// Reads `( ... )` at p_ with everything nested in it. For kind `parameters` answers where the parameters went;
    /// for `record` leaves one typed value for the record on the scratch stack. Two states alternate: a value is
    /// expected (after '(' or ','), then a ',' or ')' (after a value); the values most common in models are read
    /// in the first state's switch without further calls.
    std::pair<std::uint64_t, std::uint32_t> readParameters(FrameKind outerKind, std::uint32_t outerType)
    {
        std::size_t const outerDepth = frames_.size();
        openFrame(outerKind, outerType);
        std::pair<std::uint64_t, std::uint32_t> outer;
        bool afterOpen = true;
        while (true) {
            skipSpace();
            if (p_ == end_) {
                failAtEnd("a parameter list");
            }
            char const c = *p_;
            switch (c) {
            case '#':
                ++p_;
                scratch_.push_back({ValueKind::reference, 0, readId()});
                break;
            case '$':
                ++p_;
                scratch_.push_back({ValueKind::null, 0, 0});
                break;
            case '\'':
                scratch_.push_back(readString());
                break;
            case '.':
                scratch_.push_back(readEnumeration());
                break;
            case '(':
                openFrame(FrameKind::list, 0);
                afterOpen = true;
                continue;
            case ')':
                if (!afterOpen) {
                    fail("a parameter is missing after ','");
                }
                ++p_;
                if (closeFrame(outerDepth, outer)) {
                    return outer;
                }
                break;
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
            case '-':
            case '+':
                scratch_.push_back(readNumber());
                break;
            default:
                if (isKeywordStart(c)) {
                    openTyped();
                    afterOpen = true;
                    continue;
                }
                scratch_.push_back(readSimpleValue());
                break;
            }
            // After a value: a ',' and the next value, or ')' closing as many lists as there are.
            while (true) {
                skipSpace();
                if (p_ == end_) {
                    failAtEnd("a parameter list");
                }
                if (*p_ == ',') {
                    ++p_;
                    afterOpen = false;
                    break;
                }
                if (*p_ != ')') {
                    fail("expected ',' or ')' after a parameter, found " + describeCharacter(*p_));
                }
                ++p_;
                if (closeFrame(outerDepth, outer)) {
                    return outer;
                }
            }
        }
    }

    /// A typed parameter's name at p_ and its '('.
    void openTyped()
    {
        std::uint32_t const type = intern(readKeyword());
        skipSpace();
        if (p_ == end_) {
            failAtEnd("a typed parameter");
        }
        if (*p_ != '(') {
            fail("expected '(' after the type name " + shortenedText(file_.typeNames[type]) + ", found " +
                 describeCharacter(*p_));
        }
        openFrame(FrameKind::typed, type);
    }

    /// Closes the innermost frame, whose ')' was just read: its values become a list or a typed value on the scratch
    /// stack. True when it was the outermost frame of readParameters, whose result is then in `outer`.
    bool closeFrame(std::size_t outerDepth, std::pair<std::uint64_t, std::uint32_t>& outer)
    {
        Frame const frame = frames_.back();
        frames_.pop_back();
        auto const [first, count] = commit(frame.start);
        if (frames_.size() == outerDepth) {
            if (frame.kind == FrameKind::record) {
                roomFor(1);
                auto const place = static_cast<std::uint64_t>(segment_->size());
                segment_->push_back({ValueKind::list, count, first});
                pushTyped(frame.type, StepValues::indexOf(segmentNumber_, place));
            }
            outer = {first, count};
            return true;
        }
        if (frame.kind == FrameKind::typed) {
            if (count != 1) {
                fail("the typed parameter " + shortenedText(file_.typeNames[frame.type]) +
                     " must hold exactly one value");
            }
            pushTyped(frame.type, first);
        } else {
            scratch_.push_back({ValueKind::list, count, first});
        }
        return false;
    }

    static constexpr std::uint64_t maxFirstParameter = (std::uint64_t{1} << 40) - 1;

    void setParameters(Entity& entity, std::uint64_t first, std::uint32_t count) const
    {
        if (count > Entity::maxParameters) {
            fail("an instance has more than " + std::to_string(Entity::maxParameters) + " parameters");
        }
        // 2^40 values would take 13 TB: no machine holds them, so the index fits.
        entity.firstParameter = first & maxFirstParameter;
        entity.parameterCount = count & Entity::maxParameters;
    }

    // Entities keep their line in 32 bits; beyond that range the number stays at the maximum
    // instead of wrapping to a small, misleading one.
    static std::uint32_t lineNumber(std::uint64_t line)
    {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(line, maxCount));
    }

    void readHeader()
    {
        while (true) {
            skipSpace();
            if (p_ == end_) {
                failAtEnd("the HEADER section");
            }
            std::uint64_t const line = line_;
            std::string_view const keyword = readKeyword(true);
            if (keyword.empty()) {
                fail("expected a header entry or ENDSEC, found " + describeCharacter(*p_));
            }
            if (keyword == "ENDSEC") {
                expect(';');
                return;
            }
            Entity entry;
            entry.type = intern(keyword) & Entity::maxType;
            entry.line = lineNumber(line);
            skipSpace();
            if (p_ == end_ || *p_ != '(') {
                expect('(');
            }
            auto const [first, count] = readParameters(FrameKind::parameters, entry.type);
            setParameters(entry, first, count);
            expect(';');
            file_.headerEntities.push_back(entry);
        }
    }

    void readSections()
    {
        while (true) {
            skipSpace();
            if (p_ == end_) {
                fail("unexpected end of input: the trailer END-ISO-10303-21; is missing (the file is truncated)");
            }
            std::string_view const keyword = readKeyword(true);
            if (keyword == "END-ISO-10303-21") {
                skipSpace();
                if (p_ == end_ || *p_ != ';') {
                    fail("the trailer END-ISO-10303-21 is not closed by ';'" +
                         std::string(p_ == end_ ? " (the file is truncated)" : ", found " + describeCharacter(*p_)));
                }
                ++p_;
                return;
            }
            if (keyword.starts_with("END")) {
                fail("the trailer reads " + shortenedText(keyword) + " where END-ISO-10303-21; was expected");
            }
            if (keyword == "DATA") {
                skipSpace();
                if (p_ < end_ && *p_ == '(') {
                    // The section's name and schema (several DATA sections); their values are kept but unused.
                    (void)readParameters(FrameKind::parameters, 0);
                }
                expect(';');
                readData();
            } else if (keyword == "ANCHOR" || keyword == "REFERENCE" || keyword == "SIGNATURE") {
                expect(';');
                skipSection();
            } else if (keyword.empty()) {
                fail("expected a section or the trailer END-ISO-10303-21;, found " + describeCharacter(*p_));
            } else {
                fail("unexpected " + shortenedText(keyword) +
                     " where a section or the trailer END-ISO-10303-21; was expected");
            }
        }
    }

    /// Steps over a section this reader does not use, token by token so that texts cannot fake its end.
    void skipSection()
    {
        while (true) {
            skipSpace();
            if (p_ == end_) {
                failAtEnd("a section (no ENDSEC)");
            }
            char const c = *p_;
            // Strings, <...> references and whole keywords are taken as units, so an ENDSEC inside
            // a string, a reference or a longer name does not end the section. Other characters
            // are passed one at a time.
            if (c == '\'') {
                (void)readString();
            } else if (c == '<') {
                auto const* close = static_cast<char const*>(std::memchr(p_, '>', static_cast<std::size_t>(end_ - p_)));
                if (close == nullptr) {
                    failAtEnd("a <...> reference");
                }
                countLines(p_, close);
                p_ = close + 1;
            } else if (isKeywordStart(c)) {
                if (readKeyword(true) == "ENDSEC") {
                    expect(';');
                    return;
                }
            } else {
                ++p_;
            }
        }
    }

    void readData()
    {
        readDataInStretches();
        while (true) {
            skipSpace();
            if (p_ == end_) {
                fail("unexpected end of input: the DATA section is not closed by ENDSEC (the file is truncated)");
            }
            if (*p_ != '#') {
                std::string_view const keyword = readKeyword(true);
                if (keyword == "ENDSEC") {
                    expect(';');
                    return;
                }
                fail("expected an instance '#id = ...' or ENDSEC, found the fragment " +
                     (keyword.empty() ? describeCharacter(*p_) : shortenedText(keyword)));
            }
            readInstance();
            tellProgress();
        }
    }

    void tellProgress()
    {
        auto const at = static_cast<std::uint64_t>(p_ - begin_);
        if (at < nextProgress_) {
            return;
        }
        nextProgress_ = at + std::max<std::uint64_t>(options_.progressStep, 1);
        if (options_.progress) {
            options_.progress(at, static_cast<std::uint64_t>(end_ - begin_));
        }
        if (options_.releaseParsedText && text_ != nullptr) {
            text_->release(released_, at - released_);
            released_ = at;
        }
    }

    /// With several threads: cuts the rest of the DATA section into stretches (a few per thread, so that threads
    /// that finish early take more), parses them on the threads and takes the parts over in file order as long as
    /// each stretch ended where the next one starts. A stretch that began at a false start (a ';' in a string or
    /// comment) is dropped with those after it, and the one-pass parse goes on from where the verified ones ended.
    void readDataInStretches()
    {
        unsigned const threads =
            options_.threads != 0 ? options_.threads : std::max(1U, std::thread::hardware_concurrency());
        skipSpace();
        if (threads < 2 || p_ == end_ || *p_ != '#' || nextSegment_ + 16 > StepValues::maxSegments) {
            return;
        }
        constexpr unsigned stretchesPerThread = 4;
        auto const rest = static_cast<std::uint64_t>(end_ - p_);
        // A stretch holds at most as many values as bytes, so that below 2^32 bytes its values fit its segment;
        // the segment numbers after the stretches' are left for the one-pass parse.
        std::uint64_t const wanted =
            std::max(std::uint64_t{threads} * stretchesPerThread, rest / (StepValues::segmentCapacity / 2) + 1);
        auto const count = static_cast<unsigned>(std::min<std::uint64_t>(
            {wanted, rest / std::max<std::uint64_t>(options_.minimumStretch, 1),
             std::uint64_t{StepValues::maxSegments - 8 - nextSegment_}}));
        std::vector<std::unique_ptr<Stretch>> stretches;
        auto const add = [&](char const* start) {
            stretches.push_back(std::make_unique<Stretch>());
            stretches.back()->start = start;
            stretches.back()->segment = nextSegment_++;
        };
        add(p_);
        for (unsigned k = 1; k < count; ++k) {
            char const* const start = guessInstanceStart(p_ + static_cast<std::ptrdiff_t>(rest * k / count), end_);
            if (start != nullptr && start > stretches.back()->start) {
                stretches.back()->limit = start;
                add(start);
            }
        }
        if (stretches.size() < 2) {
            return;
        }
        stretches.back()->limit = end_;

        std::atomic<std::size_t> next{0};
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t finished = 0;
        auto const work = [&] {
            for (std::size_t k = next++; k < stretches.size(); k = next++) {
                Stretch& stretch = *stretches[k];
                try {
                    Parser(stretch.part, options_, begin_, end_).runStretch(stretch);
                } catch (...) {
                    stretch.error = std::current_exception();
                }
                std::lock_guard const lock(mutex);
                ++finished;
                changed.notify_one();
            }
        };
        std::vector<std::thread> workers;
        workers.reserve(std::min<std::size_t>(threads, stretches.size()));
        try {
            while (workers.size() < std::min<std::size_t>(threads, stretches.size())) {
                workers.emplace_back(work);
            }
        } catch (...) {
            // No more threads to be had: this one works too, and those started end the work.
            work();
        }
        // This thread tells the progress meanwhile; what the callback throws waits until the threads are done.
        std::exception_ptr progressError;
        for (std::unique_lock lock(mutex);
             !changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return finished == stretches.size(); });) {
            if (options_.progress && !progressError) {
                lock.unlock();
                std::uint64_t parsed = static_cast<std::uint64_t>(stretches[0]->start - begin_);
                for (auto const& stretch : stretches) {
                    parsed += stretch->parsed.load(std::memory_order_relaxed);
                }
                try {
                    options_.progress(parsed, static_cast<std::uint64_t>(end_ - begin_));
                } catch (...) {
                    progressError = std::current_exception();
                }
                lock.lock();
            }
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        if (progressError) {
            std::rethrow_exception(progressError);
        }
        joinStretches(stretches, threads);
    }

    /// Takes over the stretches that follow one another from p_ on: the first error among them is the file's
    /// first, thrown with its line counted from the file's start. Their segments of values become the file's as they
    /// are (only typed values get the file's type numbers); their instances are copied on the threads, each part
    /// freed once copied, into one array sized for them, so that parts and array together hold little more than
    /// all.
    void joinStretches(std::vector<std::unique_ptr<Stretch>>& stretches, unsigned threads)
    {
        std::size_t verified = 0;
        std::uint64_t lines = line_;
        char const* at = p_;
        std::vector<std::uint64_t> firstLines(stretches.size(), 0);
        for (; verified < stretches.size() && stretches[verified]->start == at; ++verified) {
            Stretch& stretch = *stretches[verified];
            firstLines[verified] = lines;
            if (stretch.error) {
                try {
                    std::rethrow_exception(stretch.error);
                } catch (StepError const& e) {
                    throw StepError(e.line + lines, e.entityId, e.reason);
                }
            }
            lines += stretch.lines;
            at = stretch.stop;
        }
        stretches.resize(verified);

        // Type numbers in order of first use, as one pass gives them.
        std::vector<std::vector<std::uint32_t>> renumbered(stretches.size());
        std::vector<std::size_t> firstEntity(stretches.size() + 1, file_.entities.size());
        for (std::size_t k = 0; k < stretches.size(); ++k) {
            StepFile const& part = stretches[k]->part;
            renumbered[k].reserve(part.typeNames.size());
            for (std::string const& name : part.typeNames) {
                renumbered[k].push_back(intern(name));
            }
            firstEntity[k + 1] = firstEntity[k] + part.entities.size();
        }
        if (firstEntity.back() >= maxCount - 1) {
            fail("too many instances");
        }
        file_.entities.resizeForOverwrite(firstEntity.back());
        // The values stay in the segments the threads filled; only the typed ones get the file's type numbers.
        for (auto const& stretch : stretches) {
            file_.values.segment(stretch->segment) = std::move(stretch->part.values.segment(stretch->segment));
        }
        segment_ = &file_.values.segment(segmentNumber_);
        std::vector<StepArray<Value>*> segments;
        for (auto const& stretch : stretches) {
            segments.push_back(&file_.values.segment(stretch->segment));
        }

        // Each part's instances are freed as soon as they are copied, so that parts and array together hold little
        // more than all.
        std::atomic<std::size_t> next{0};
        auto const copy = [&] {
            for (std::size_t k = next++; k < stretches.size(); k = next++) {
                StepFile& part = stretches[k]->part;
                std::vector<std::uint32_t> const& types = renumbered[k];
                StepArray<Value>& values = *segments[k];
                for (std::uint32_t const place : stretches[k]->typedPlaces) {
                    Value& value = values[place];
                    value = Value(ValueKind::typed, types[value.size()], value.data());
                }
                Entity* entity = file_.entities.data() + firstEntity[k];
                // The pages come in one call rather than one fault at a time.
                prepareForWriting(entity, part.entities.size() * sizeof(Entity));
                for (Entity e : part.entities) {
                    e.type = types[e.type] & Entity::maxType;
                    e.line = lineNumber(e.line + firstLines[k]);
                    *entity++ = e;
                }
                part = {};
                stretches[k]->typedPlaces = {};
            }
        };
        std::vector<std::thread> workers;
        try {
            while (workers.size() + 1 < std::min<std::size_t>(threads, stretches.size())) {
                workers.emplace_back(copy);
            }
        } catch (...) {
            // Fewer threads than asked for: this one copies too, and the started ones share the rest.
        }
        copy();
        for (std::thread& worker : workers) {
            worker.join();
        }
        if (options_.releaseParsedText && text_ != nullptr && !stretches.empty()) {
            auto const from = static_cast<std::size_t>(stretches[0]->start - begin_);
            text_->release(from, static_cast<std::size_t>(at - begin_) - from);
            released_ = static_cast<std::uint64_t>(at - begin_);
        }
        p_ = at;
        line_ = lines;
        nextProgress_ = static_cast<std::uint64_t>(p_ - begin_) + std::max<std::uint64_t>(options_.progressStep, 1);
        if (options_.progress) {
            options_.progress(static_cast<std::uint64_t>(p_ - begin_), static_cast<std::uint64_t>(end_ - begin_));
        }
    }

    void readInstance()
    {
        std::uint64_t const line = line_;
        ++p_;
        Entity entity;
        entity.id = readId();
        entity.line = lineNumber(line);
        // Until its '=' the text is a fragment, not yet an instance: a file cut off after "#1" must not blame
        // whatever instance #1 is elsewhere.
        skipSpace();
        if (p_ == end_) {
            fail("unexpected end of input after the fragment #" + std::to_string(entity.id) +
                 " (the file is truncated)");
        }
        if (*p_ != '=') {
            fail("the fragment #" + std::to_string(entity.id) + " is no instance: expected '=', found " +
                 describeCharacter(*p_));
        }
        ++p_;
        entityId_ = entity.id;
        skipSpace();
        if (p_ == end_) {
            failAtEnd("an instance");
        }
        if (*p_ == '(') {
            ++p_;
            entity.complex = true;
            std::size_t const start = scratch_.size();
            while (true) {
                skipSpace();
                if (p_ == end_) {
                    failAtEnd("a complex instance");
                }
                if (*p_ == ')') {
                    ++p_;
                    break;
                }
                std::string_view const keyword = readKeyword();
                if (keyword.empty()) {
                    fail("expected a partial record name, found " + describeCharacter(*p_));
                }
                std::uint32_t const type = intern(keyword);
                skipSpace();
                if (p_ == end_ || *p_ != '(') {
                    expect('(');
                }
                (void)readParameters(FrameKind::record, type);
            }
            auto const [first, count] = commit(start);
            setParameters(entity, first, count);
        } else {
            std::string_view const keyword = readKeyword();
            if (keyword.empty()) {
                fail("expected a type name after '=', found " + describeCharacter(*p_));
            }
            entity.type = intern(keyword) & Entity::maxType;
            skipSpace();
            if (p_ == end_ || *p_ != '(') {
                expect('(');
            }
            auto const [first, count] = readParameters(FrameKind::parameters, entity.type);
            setParameters(entity, first, count);
        }
        expect(';');
        if (file_.entities.size() >= maxCount - 1) {
            fail("too many instances");
        }
        file_.entities.push_back(entity);
        entityId_.reset();
    }

    // Chooses between the two forms of the index and refuses repeated ids. The dense form has at
    // least one slot even without instances, so an empty `dense` reliably tells EntityIndex::find
    // to use the map.
    void buildIndex()
    {
        auto& entities = file_.entities;
        std::uint64_t maxId = 0;
        for (Entity const& e : entities) {
            maxId = std::max(maxId, e.id);
        }
        // Throws and does not return, so the callers need no branch after it. The error is placed
        // at the later instance and names the line of the earlier one.
        auto const duplicate = [&](Entity const& e, Entity const& first) {
            throw StepError(e.line, e.id,
                            "the instance id #" + std::to_string(e.id) + " is used twice (first on line " +
                                std::to_string(first.line) + ")");
        };
        // Dense when at most four slots per instance: 16 bytes each, far below the instances themselves.
        if (maxId <= static_cast<std::uint64_t>(entities.size()) * 4 + 4096) {
            auto& dense = file_.index.dense;
            dense.assign(static_cast<std::size_t>(maxId) + 1, 0);
            for (std::size_t i = 0; i < entities.size(); ++i) {
                auto& slot = dense[entities[i].id];
                if (slot != 0) {
                    duplicate(entities[i], entities[slot - 1]);
                }
                slot = static_cast<std::uint32_t>(i + 1);
            }
            return;
        }
        auto& sparse = file_.index.sparse;
        sparse.reserve(entities.size());
        for (std::size_t i = 0; i < entities.size(); ++i) {
            // On a repeated id emplace leaves the existing entry alone, so it->second is still the
            // position of the first instance.
            auto const [it, inserted] = sparse.emplace(entities[i].id, static_cast<std::uint32_t>(i));
            if (!inserted) {
                duplicate(entities[i], entities[it->second]);
            }
        }
    }
};

} // namespace

StepFile parseStep(StepText text, ParseOptions const& options)
{
    StepFile file;
    file.buffer = std::move(text);
    Parser(file, options, file.buffer.data(), file.buffer.data() + file.buffer.size()).run(&file.buffer);
    return file;
}

StepFile parseStep(std::vector<char> buffer, ParseOptions const& options)
{
    return parseStep(StepText(std::move(buffer)), options);
}

StepFile parseStepText(std::string_view text, ParseOptions const& options)
{
    return parseStep(std::vector<char>(text.begin(), text.end()), options);
}

StepFile readStepFile(std::filesystem::path const& path, ParseOptions const& options)
{
    return parseStep(StepText::map(path), options);
}

} // namespace zet::ifc
