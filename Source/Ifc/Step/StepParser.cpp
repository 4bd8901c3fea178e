/*
 * Turns the text of a STEP file into a StepFile in one forward pass, then indexes its instances by
 * id. The entry points end in parseStep, which hands the buffer to the result and runs a Parser
 * over it. The Parser shares one cursor and one line counter among its methods: each reads from
 * the cursor and leaves it behind what it consumed. Values gather on a scratch stack and move to
 * the file's array as parentheses close. Any fault ends the parse with an exception, so no partly
 * filled result is returned.
 */
#include "Ifc/Step/StepParser.h"

#include "Ifc/Step/StepString.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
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

/// Single pass over the buffer with an explicit stack for nested lists, so depth costs heap, never the call stack.
/// Each value is pushed once on the scratch stack and copied once into the file's value array when its list closes,
/// which keeps list elements contiguous and the cost linear.
class Parser {
public:
    // The parser keeps references to the file and the options and raw pointers into the buffer.
    // The buffer must already be in its final place in the file and must not be resized during the
    // parse.
    Parser(StepFile& file, ParseOptions const& options)
        : file_(file), options_(options), begin_(file.buffer.data()), p_(begin_), end_(begin_ + file.buffer.size()),
          nextProgress_(options.progressStep)
    {}

    void run()
    {
        // Number 0 must be taken by the empty name before any real type is interned, because
        // complex instances keep the default type 0.
        file_.typeNames.emplace_back();
        file_.typeNumbers.emplace(std::string(), 0);
        // Both reservations are guesses from the input size, one value per 4 bytes and one
        // instance per 48. They only save regrowth; the arrays may still grow past them.
        file_.values.reserve(file_.buffer.size() / 4);
        file_.entities.reserve(file_.buffer.size() / 48);

        // A UTF-8 byte order mark is stepped over, not removed, so text offsets still count from
        // the first byte of the buffer.
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) {
            p_ += 3;
        }
        skipSpace();
        // Nothing at all is a common accident (an unfinished download, a wrong path): say so rather than
        // complain about the header.
        if (p_ == end_) {
            fail(file_.buffer.empty() ? "the input is empty" : "the input holds only blanks and comments");
        }
        // The keywords of the file structure are compared exactly and must be in upper case,
        // unlike type names, which intern folds to upper case.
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
        // The index has to wait for the last section, since the largest id decides its form and
        // duplicates may lie in different DATA sections.
        buildIndex();
        if (options_.progress) {
            options_.progress(file_.buffer.size(), file_.buffer.size());
        }
    }

private:
    StepFile& file_;
    ParseOptions const& options_;
    char const* begin_;
    char const* p_;
    char const* end_;
    std::uint64_t line_ = 1;
    // Unset until the first instance id is read, so faults in the header are reported with a line
    // only.
    std::optional<std::uint64_t> entityId_;
    // Values of the parentheses still open, outermost first; frames_ tells where the share of each
    // begins.
    std::vector<Value> scratch_;
    std::vector<Frame> frames_;
    // Kept between calls so that folding a name to upper case can reuse its memory.
    std::string upperName_;
    // The last name as spelled in the buffer, not its upper-case form. A view is enough because
    // the buffer does not change during the parse.
    std::string_view lastTypeName_;
    std::uint32_t lastType_ = 0;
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

    // Moves to the next token or to the end, stepping over blanks and comments and keeping line_
    // in step. Only line feeds count, so a CR LF pair is one line. A slash that opens no comment
    // is left for the caller to judge.
    void skipSpace()
    {
        // Most tokens follow one another directly: answer those without entering the loop.
        if (p_<end_&& static_cast<unsigned char>(*p_)> ' ' && *p_ != '/') {
            return;
        }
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

    // Gives each type name one number regardless of case: IfcWall and IFCWALL share the entry
    // IFCWALL. Header entries, instances, partial records and typed values all draw on the same
    // table.
    std::uint32_t intern(std::string_view raw)
    {
        // Writers put instances of one type in runs; comparing with the last name skips most hash lookups.
        if (raw == lastTypeName_) {
            return lastType_;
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
            if (file_.typeNames.size() >= maxCount) {
                fail("too many distinct type names");
            }
            // The new number is the index the name is about to get, so it must be taken before the
            // name is appended.
            number = static_cast<std::uint32_t>(file_.typeNames.size());
            file_.typeNames.emplace_back(name);
            file_.typeNumbers.emplace(std::string(name), number);
        }
        // The raw spelling is remembered, because the shortcut above compares with raw text;
        // `name` may refer to upperName_, which a later call overwrites.
        lastTypeName_ = raw;
        lastType_ = number;
        return number;
    }

    // Reads the digits after '#', with the cursor already past that sign. Both instance headers
    // and references come through here.
    std::uint64_t readId()
    {
        if (p_ == end_) {
            failAtEnd("an instance id");
        }
        if (!isDigit(*p_)) {
            fail("expected digits after '#', found " + describeCharacter(*p_));
        }
        std::uint64_t id = 0;
        while (p_ < end_ && isDigit(*p_)) {
            auto const digit = static_cast<std::uint64_t>(*p_ - '0');
            // Tests before multiplying, as unsigned arithmetic would wrap silently. The largest
            // 64-bit id ends in ...1615: after the digits 1844674407370955161 a 5 is still
            // accepted, while a 6 lowers the bound to ...160 and fails.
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

    // Scans the extent and shape of the number first and converts afterwards. A point or an
    // exponent makes it a real, so 5 is an integer while 5. and 5E0 are reals. Digits may stand on
    // either side of the point, but one side must have some.
    Value readNumber()
    {
        char const* const start = p_;
        if (*p_ == '+' || *p_ == '-') {
            ++p_;
        }
        auto const skipDigits = [this] {
            char const* const from = p_;
            while (p_ < end_ && isDigit(*p_)) {
                ++p_;
            }
            return p_ != from;
        };
        bool hasDigits = skipDigits();
        bool isReal = false;
        bool negativeExponent = false;
        if (p_ < end_ && *p_ == '.') {
            isReal = true;
            ++p_;
            hasDigits = skipDigits() || hasDigits;
        }
        if (!hasDigits) {
            fail("malformed number");
        }
        if (p_ < end_ && (*p_ == 'E' || *p_ == 'e')) {
            isReal = true;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) {
                negativeExponent = *p_ == '-';
                ++p_;
            }
            if (!skipDigits()) {
                fail("malformed number: the exponent has no digits");
            }
        }
        // std::from_chars accepts a leading minus but no plus, so the plus is left out of the
        // converted range.
        char const* const from = *start == '+' ? start + 1 : start;
        if (!isReal) {
            std::int64_t integer = 0;
            auto const [ptr, ec] = std::from_chars(from, p_, integer);
            // Falls through when the value does not fit: 9223372036854775807 stays an integer, and
            // one more becomes a real.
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

    /// Moves the scratch values from `start` on into the value array; answers where they went and how many.
    std::pair<std::uint64_t, std::uint32_t> commit(std::size_t start)
    {
        // Inner lists close first, so their elements lie in the value array before the list that
        // points at them. For (1,(2,3),4) the values 2 and 3 go to positions 0 and 1, then 1, a
        // list value for position 0 with size 2, and 4 follow at positions 2 to 4.
        std::size_t const count = scratch_.size() - start;
        if (count > maxCount) {
            fail("a list holds too many values");
        }
        auto const first = static_cast<std::uint64_t>(file_.values.size());
        file_.values.insert(file_.values.end(), scratch_.begin() + static_cast<std::ptrdiff_t>(start), scratch_.end());
        scratch_.resize(start);
        return {first, static_cast<std::uint32_t>(count)};
    }

    /// Reads `( ... )` at p_ with everything nested in it. For kind `parameters` answers where the parameters went;
    /// for `record` leaves one typed value for the record on the scratch stack.
    std::pair<std::uint64_t, std::uint32_t> readParameters(FrameKind outerKind, std::uint32_t outerType)
    {
        // The loop ends when the stack is back at this height, that is, when the parenthesis
        // opened on the next line has closed.
        std::size_t const outerDepth = frames_.size();
        openFrame(outerKind, outerType);
        // These two flags hold the grammar state. After a value only ',' or ')' may follow. Before
        // a value, ')' is accepted directly after an opening parenthesis, so () is an empty list,
        // but not after a comma, so (1,) is refused.
        bool afterValue = false;
        bool afterOpen = true;
        while (true) {
            skipSpace();
            if (p_ == end_) {
                failAtEnd("a parameter list");
            }
            char const c = *p_;
            if (afterValue) {
                if (c == ',') {
                    ++p_;
                    afterValue = false;
                    afterOpen = false;
                    continue;
                }
                if (c != ')') {
                    fail("expected ',' or ')' after a parameter, found " + describeCharacter(c));
                }
            } else if (c == ')') {
                if (!afterOpen) {
                    fail("a parameter is missing after ','");
                }
            } else {
                if (c == '(') {
                    openFrame(FrameKind::list, 0);
                    afterOpen = true;
                } else if (isKeywordStart(c)) {
                    // The name is interned before the parenthesis is checked, so the message can
                    // show its upper-case form.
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
                    afterOpen = true;
                } else {
                    scratch_.push_back(readSimpleValue());
                    afterValue = true;
                }
                continue;
            }
            // c is ')': close the innermost frame.
            ++p_;
            // The frame is copied because pop_back destroys the original, and its start is still
            // needed for commit.
            Frame const frame = frames_.back();
            frames_.pop_back();
            auto const [first, count] = commit(frame.start);
            if (frames_.size() == outerDepth) {
                if (frame.kind == FrameKind::record) {
                    // The record's parameters are already committed; a list value describing them
                    // is appended next so that the typed value can point at it by position. For
                    // (A(1) B(2,3)) the lists land at positions 1 and 4, and the two typed values
                    // pointing at them are committed at 5 and 6 by readInstance.
                    file_.values.push_back({ValueKind::list, count, first});
                    scratch_.push_back({ValueKind::typed, frame.type, file_.values.size() - 1});
                }
                return {first, count};
            }
            if (frame.kind == FrameKind::typed) {
                // With exactly one value, `first` is the position of the wrapped value itself,
                // which StepFile::unwrapped relies on. An empty typed value would point at
                // whatever is stored next.
                if (count != 1) {
                    fail("the typed parameter " + shortenedText(file_.typeNames[frame.type]) +
                         " must hold exactly one value");
                }
                scratch_.push_back({ValueKind::typed, frame.type, first});
            } else {
                scratch_.push_back({ValueKind::list, count, first});
            }
            // A closed list or typed value counts as one finished value of the frame around it.
            afterValue = true;
        }
    }

    // Entities keep their line in 32 bits; beyond that range the number stays at the maximum
    // instead of wrapping to a small, misleading one.
    static std::uint32_t lineNumber(std::uint64_t line)
    {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(line, maxCount));
    }

    // Reads entries up to ENDSEC into headerEntities. They keep id 0 and are not indexed, but
    // their parameters share the value array with the instances.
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
            entry.type = intern(keyword);
            entry.line = lineNumber(line);
            skipSpace();
            if (p_ == end_ || *p_ != '(') {
                // Called only for its error message. The parenthesis must stay unread on success,
                // because readParameters consumes it when it opens its first frame.
                expect('(');
            }
            auto const [first, count] = readParameters(FrameKind::parameters, entry.type);
            entry.firstParameter = first;
            entry.parameterCount = count;
            expect(';');
            file_.headerEntities.push_back(entry);
        }
    }

    // Takes sections in any order and number until the closing keyword, and does not look at what
    // follows it. Instances of several DATA sections are appended to one array and share one range
    // of ids.
    void readSections()
    {
        while (true) {
            skipSpace();
            if (p_ == end_) {
                fail("unexpected end of input: END-ISO-10303-21; is missing (the file is truncated)");
            }
            std::string_view const keyword = readKeyword(true);
            if (keyword == "END-ISO-10303-21") {
                expect(';');
                return;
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
                fail("expected a section or END-ISO-10303-21;, found " + describeCharacter(*p_));
            } else {
                fail("unexpected " + shortenedText(keyword) + " where a section or END-ISO-10303-21; was expected");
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
        while (true) {
            skipSpace();
            if (p_ == end_) {
                fail("unexpected end of input: the DATA section is not closed by ENDSEC (the file is truncated)");
            }
            // A '#' can only open an instance here, since readInstance consumes everything up to
            // the semicolon, references included.
            if (*p_ != '#') {
                std::string_view const keyword = readKeyword(true);
                if (keyword == "ENDSEC") {
                    expect(';');
                    return;
                }
                fail("expected an instance '#id = ...' or ENDSEC, found " +
                     (keyword.empty() ? describeCharacter(*p_) : shortenedText(keyword)));
            }
            readInstance();
            // Checked between instances, so one long instance causes at most one call. The next
            // threshold counts from the current position: with a step of 1000, a call at byte 2500
            // sets it to 3500. A step of 0 reports after every instance.
            if (options_.progress && static_cast<std::uint64_t>(p_ - begin_) >= nextProgress_) {
                options_.progress(static_cast<std::uint64_t>(p_ - begin_), file_.buffer.size());
                nextProgress_ =
                    static_cast<std::uint64_t>(p_ - begin_) + std::max<std::uint64_t>(options_.progressStep, 1);
            }
        }
    }

    // Starts on '#' and reads up to the semicolon. The instance joins `entities` only once it is
    // complete.
    void readInstance()
    {
        std::uint64_t const line = line_;
        ++p_;
        Entity entity;
        entity.id = readId();
        entity.line = lineNumber(line);
        // Set as soon as the id is known, so that later faults in this instance name it; a fault
        // in the id itself still names the instance before.
        entityId_ = entity.id;
        expect('=');
        skipSpace();
        if (p_ == end_) {
            failAtEnd("an instance");
        }
        // A parenthesis instead of a name opens a complex instance. Each partial record leaves one
        // typed value on the scratch stack, and the commit after the loop makes them the
        // contiguous parameters of the entity.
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
            entity.firstParameter = first;
            entity.parameterCount = count;
        } else {
            std::string_view const keyword = readKeyword();
            if (keyword.empty()) {
                fail("expected a type name after '=', found " + describeCharacter(*p_));
            }
            entity.type = intern(keyword);
            skipSpace();
            if (p_ == end_ || *p_ != '(') {
                expect('(');
            }
            auto const [first, count] = readParameters(FrameKind::parameters, entity.type);
            entity.firstParameter = first;
            entity.parameterCount = count;
        }
        expect(';');
        // The limit is one lower than for other counts because the dense index stores the position
        // plus one in 32 bits.
        if (file_.entities.size() >= maxCount - 1) {
            fail("too many instances");
        }
        file_.entities.push_back(entity);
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

StepFile parseStep(std::vector<char> buffer, ParseOptions const& options)
{
    StepFile file;
    // The buffer must move into the file before the Parser is built, as the Parser takes its
    // pointers from file.buffer.
    file.buffer = std::move(buffer);
    Parser(file, options).run();
    return file;
}

StepFile parseStepText(std::string_view text, ParseOptions const& options)
{
    return parseStep(std::vector<char>(text.begin(), text.end()), options);
}

// Reads the whole file into memory and parses it. Failures to open or read throw
// std::runtime_error and malformed content throws StepError, which derives from it, so a caller
// that treats them differently must catch StepError first.
StepFile readStepFile(std::filesystem::path const& path, ParseOptions const& options)
{
    // Opened at the end so that tellg gives the size, and in binary mode so that the size and line
    // ends match the bytes on disk.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        throw std::runtime_error("cannot open " + path.string());
    }
    auto const size = static_cast<std::streamoff>(in.tellg());
    if (size < 0) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::vector<char> buffer(static_cast<std::size_t>(size));
    // Returns to the start, since the stream still stands at the end. An empty file passes the
    // read and is refused by the parser with its own message.
    in.seekg(0);
    if (!in.read(buffer.data(), size)) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return parseStep(std::move(buffer), options);
}

} // namespace zet::ifc
