/*
 * Tests the STEP parser on texts built in memory and on mapped files. A parse gives a StepFile in
 * which instances are found by id, and their parameters, lists, wrapped values and texts are
 * reached through the file's own accessors. The tests go from single tokens and numbers over
 * malformed input to parses on several threads, for which the parse on one thread is the
 * reference. That comparison rests on describe and outcome, which turn a parse or its error into
 * one string.
 */
#include "Ifc/Step/StepParser.h"

#include <gtest/gtest.h>

#include "IfcFixture.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace zet::ifc {
namespace {

using test::ifcText;

// The file must outlive the returned reference, id must name an instance in it, and i must be
// below that instance's parameter count.
Value const& parameter(StepFile const& file, std::uint64_t id, std::size_t i)
{
    Entity const* const entity = file.find(id);
    EXPECT_NE(entity, nullptr) << "#" << id;
    return file.parameters(*entity)[i];
}

TEST(StepParser, ReadsHeaderInstancesAndEveryParameterForm)
{
    StepFile const file = parseStepText(
        ifcText("#1= IFCPROJECT('0xScRe4drECQ4DMSqUjd6d',#2,'it''s',$,*,.ELEMENT.,.T.,(#3,#4),\"0FF\");\n"
                "#2 = IfcOwnerHistory ( (1, (2, 3)), () , IFCLABEL('x'), (IFCREAL(1.5), IFCINTEGER(-7)) ) ;",
                "IFC4X3_ADD2"));
    EXPECT_EQ(file.schema(), "IFC4X3_ADD2");
    ASSERT_EQ(file.headerEntities.size(), 3U);
    EXPECT_EQ(file.typeName(file.headerEntities[2]), "FILE_SCHEMA");
    ASSERT_EQ(file.entities.size(), 2U);

    Entity const& project = *file.find(1);
    EXPECT_EQ(file.typeName(project), "IFCPROJECT");
    // Lines count from 1 over the whole text, so the lines that ifcText puts before the data are
    // included.
    EXPECT_EQ(project.line, 8U);
    auto const p = file.parameters(project);
    ASSERT_EQ(p.size(), 9U);
    EXPECT_EQ(p[0].kind, ValueKind::string);
    EXPECT_EQ(file.text(p[0]), "0xScRe4drECQ4DMSqUjd6d");
    EXPECT_EQ(p[1].kind, ValueKind::reference);
    EXPECT_EQ(p[1].reference(), 2U);
    // rawText is the spelling between the quotes with the doubled apostrophe still in it; text
    // undoes the escape.
    EXPECT_EQ(file.rawText(p[2]), "it''s");
    EXPECT_EQ(file.text(p[2]), "it's");
    // $ and * stay apart: the first is null, the second has a kind of its own.
    EXPECT_TRUE(p[3].isNull());
    EXPECT_EQ(p[4].kind, ValueKind::derived);
    EXPECT_EQ(p[5].kind, ValueKind::enumeration);
    // The dots belong to the notation and are not kept, just as the quotes of the binary below are
    // not.
    EXPECT_EQ(file.rawText(p[5]), "ELEMENT");
    EXPECT_EQ(file.rawText(p[6]), "T");
    ASSERT_EQ(file.elements(p[7]).size(), 2U);
    EXPECT_EQ(file.elements(p[7])[1].reference(), 4U);
    EXPECT_EQ(p[8].kind, ValueKind::binary);
    EXPECT_EQ(file.rawText(p[8]), "0FF");

    // Lower-case type names are stored upper-case; nested and empty lists keep their shape.
    Entity const& history = *file.find(2);
    EXPECT_EQ(file.typeName(history), "IFCOWNERHISTORY");
    auto const h = file.parameters(history);
    ASSERT_EQ(h.size(), 4U);
    auto const outer = file.elements(h[0]);
    ASSERT_EQ(outer.size(), 2U);
    EXPECT_EQ(outer[0].integer(), 1);
    auto const inner = file.elements(outer[1]);
    ASSERT_EQ(inner.size(), 2U);
    EXPECT_EQ(inner[1].integer(), 3);
    // An empty list is still a list and not a null value.
    EXPECT_EQ(h[1].kind, ValueKind::list);
    EXPECT_TRUE(file.elements(h[1]).empty());
    EXPECT_EQ(h[2].kind, ValueKind::typed);
    // In a typed value size() is not a length but the index of its type name in typeNames;
    // unwrapped gives the value inside.
    EXPECT_EQ(file.typeNames[h[2].size()], "IFCLABEL");
    EXPECT_EQ(file.text(file.unwrapped(h[2])), "x");
    auto const typedList = file.elements(h[3]);
    ASSERT_EQ(typedList.size(), 2U);
    EXPECT_EQ(file.unwrapped(typedList[0]).real(), 1.5);
    EXPECT_EQ(file.unwrapped(typedList[1]).integer(), -7);
}

TEST(StepParser, ReadsNumbersInEveryWrittenForm)
{
    struct Case {
        char const* text;
        ValueKind kind;
        double value;
    };
    // A point or an exponent makes a number real, so 1E2 is real though it has no point. An
    // integer too large for 64 bits turns real as well: twenty nines give 1e20. Exponents out of
    // range are no error: 1.E400 becomes infinity and 1.E-400 zero.
    std::vector<Case> const cases{
        {"0", ValueKind::integer, 0},
        {"-12", ValueKind::integer, -12},
        {"+5", ValueKind::integer, 5},
        {"1.", ValueKind::real, 1},
        {"-0.5", ValueKind::real, -0.5},
        {"1.E-5", ValueKind::real, 1e-5},
        {"2.5e3", ValueKind::real, 2500},
        {"+1.5E+02", ValueKind::real, 150},
        {"0.", ValueKind::real, 0},
        {"1E2", ValueKind::real, 100},
        {"99999999999999999999", ValueKind::real, 1e20},
        {"1.E400", ValueKind::real, std::numeric_limits<double>::infinity()},
        {"-1.E400", ValueKind::real, -std::numeric_limits<double>::infinity()},
        {"1.E-400", ValueKind::real, 0},
    };
    for (Case const& c : cases) {
        StepFile const file = parseStepText(ifcText(std::string("#1=IFCX(") + c.text + ");"));
        Value const& v = parameter(file, 1, 0);
        EXPECT_EQ(v.kind, c.kind) << c.text;
        // The accessor has to match the kind. EXPECT_DOUBLE_EQ below allows a few units in the
        // last place; the next test compares exactly.
        double const read = v.kind == ValueKind::integer ? static_cast<double>(v.integer()) : v.real();
        EXPECT_DOUBLE_EQ(read, c.value) << c.text;
    }
}

TEST(StepParser, ReadsEveryNumberToTheBitsOfTheCorrectlyRoundedOne)
{
    // Around the limits of the quick path (19 digits, sums up to 2^53, powers of ten up to 22) and beyond them, in
    // random spellings as writers give them: the number read must be the one from_chars gives, bit for bit.
    std::vector<std::string> texts{"9007199254740992.",
                                   "9007199254740993.",
                                   "9007199254740993.E-3",
                                   "1234567890123456789",
                                   "12345678901234567890",
                                   "-9223372036854775808",
                                   "9223372036854775807",
                                   "9223372036854775808",
                                   "0.1E-22",
                                   "1.E22",
                                   "1.E23",
                                   "-0.",
                                   "-0",
                                   "0.000000000000000000001",
                                   "1.7976931348623157E308",
                                   "4.9E-324",
                                   "123.456E00000001",
                                   "5.E-0000000001"};
    // The fixed seed gives the same spellings in each run, so a failure can be repeated.
    std::mt19937_64 random(27);
    for (int i = 0; i < 3000; ++i) {
        std::string text = random() % 4 == 0 ? "-" : "";
        // Appends between 1 and most random digits. Two calls with 12 can give 24 digits, which
        // goes past the 19 of the quick path.
        auto const digits = [&](std::uint64_t most) {
            for (std::uint64_t k = 0, n = 1 + random() % most; k < n; ++k) {
                text += static_cast<char>('0' + random() % 10);
            }
        };
        digits(12);
        text += '.';
        // About one text in four gets no digits after its point, as in "12.", which STEP allows.
        if (random() % 4 != 0) {
            digits(12);
        }
        if (random() % 3 == 0) {
            text += random() % 2 == 0 ? "E-" : "E";
            digits(2);
        }
        texts.push_back(text);
    }
    std::string data;
    // All the numbers go into one file, where the text at index i becomes instance i + 1.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        data += "#" + std::to_string(i + 1) + "=IFCX(" + texts[i] + ");\n";
    }
    StepFile const file = parseStepText(ifcText(data));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string const& text = texts[i];
        Value const& v = parameter(file, i + 1, 0);
        // from_chars does not accept a leading plus sign, so the comparison has to start after it.
        char const* const from = text.data() + (text[0] == '+' ? 1 : 0);
        std::int64_t integer = 0;
        // Without point or exponent a number is an integer as long as it fits 64 bits.
        // 9223372036854775807 does; for 9223372036854775808 from_chars reports an error, so the
        // text falls through and is expected as a real.
        if (text.find_first_of(".E") == std::string::npos &&
            std::from_chars(from, text.data() + text.size(), integer).ec == std::errc{}) {
            EXPECT_EQ(v.kind, ValueKind::integer) << text;
            EXPECT_EQ(v.integer(), integer) << text;
            continue;
        }
        double expected = 0;
        (void)std::from_chars(from, text.data() + text.size(), expected);
        EXPECT_EQ(v.kind, ValueKind::real) << text;
        // Comparing the bits also tells -0. from 0., which are equal when compared as doubles.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v.real()), std::bit_cast<std::uint64_t>(expected)) << text;
    }
}

TEST(StepParser, SkipsCommentsWhereverWhiteSpaceMayStand)
{
    StepFile const file = parseStepText(
        "/* before */ISO-10303-21;HEADER;/* h */FILE_SCHEMA((/* in */'IFC4'/* after */));ENDSEC;\n"
        "DATA;/* a\n multi-line\n comment */#1/**/=/**/IFCX(/* x */1/* y */,/**/'a/*not a comment*/b'/* z */);\n"
        "ENDSEC;END-ISO-10303-21;");
    EXPECT_EQ(file.schema(), "IFC4");
    Entity const& e = *file.find(1);
    EXPECT_EQ(e.line, 4U);
    // Inside a string the comment marks are plain text.
    EXPECT_EQ(file.text(file.parameters(e)[1]), "a/*not a comment*/b");
}

TEST(StepParser, ReadsComplexInstancesAndSectionsBeyondData)
{
    // A byte order mark comes before the start. ENDSEC; stands in a comment and in a string of the
    // ANCHOR section, and neither may close it. The open quote after the end marker must not count
    // as an unclosed string.
    StepFile const file =
        parseStepText("\xEF\xBB\xBFISO-10303-21;\nHEADER;FILE_SCHEMA(('IFC4'));ENDSEC;\n"
                      "ANCHOR;<http://example.org/a>=#1;/* 'ENDSEC;' in a comment */ x='ENDSEC;';ENDSEC;\n"
                      "DATA('first',('IFC4'));#1=(IFCA(1,$)IFCB((2.)));ENDSEC;\n"
                      "DATA;#7=IFCC(#1);ENDSEC;\n"
                      "END-ISO-10303-21;\nSIGNATURE ignored after the end, 'even unbalanced");
    ASSERT_EQ(file.entities.size(), 2U);
    Entity const& complex = *file.find(1);
    // A complex instance has no type name of its own. Its parameters are its partial records, each
    // a typed value that wraps the list of that record's parameters.
    EXPECT_TRUE(complex.complex);
    EXPECT_EQ(file.typeName(complex), "");
    auto const records = file.parameters(complex);
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(file.typeNames[records[0].size()], "IFCA");
    auto const a = file.elements(file.unwrapped(records[0]));
    ASSERT_EQ(a.size(), 2U);
    EXPECT_EQ(a[0].integer(), 1);
    EXPECT_EQ(file.typeNames[records[1].size()], "IFCB");
    // Read from the inside: the record IFCB unwraps to its parameter list, element 0 of that is
    // the list (2.), and element 0 of that is the number.
    EXPECT_EQ(file.elements(file.elements(file.unwrapped(records[1]))[0])[0].real(), 2.0);
    EXPECT_EQ(file.typeName(*file.find(7)), "IFCC");
}

TEST(StepParser, IndexesDenseAndScatteredIdsAlike)
{
    // Ids 1 to 3 lie close together and get the dense table, whatever their order in the text. An
    // id just past the last one, or 0, gives a null pointer.
    StepFile const dense = parseStepText(ifcText("#3=IFCA();#1=IFCB();#2=IFCC();"));
    EXPECT_FALSE(dense.index.dense.empty());
    EXPECT_EQ(dense.typeName(*dense.find(1)), "IFCB");
    EXPECT_EQ(dense.find(4), nullptr);
    EXPECT_EQ(dense.find(0), nullptr);

    // The largest 64-bit id beside 5 rules out a table with a place for each id, so dense stays
    // empty while find still has to give the same kind of answers.
    StepFile const sparse = parseStepText(ifcText("#18446744073709551615=IFCA();#5=IFCB();"));
    EXPECT_TRUE(sparse.index.dense.empty());
    EXPECT_EQ(sparse.typeName(*sparse.find(18446744073709551615ULL)), "IFCA");
    EXPECT_EQ(sparse.typeName(*sparse.find(5)), "IFCB");
    EXPECT_EQ(sparse.find(6), nullptr);
}

TEST(StepParser, ReportsProgressUpToTheWholeInput)
{
    std::string data;
    for (int i = 1; i <= 2000; ++i) {
        data += "#" + std::to_string(i) + "=IFCCARTESIANPOINT((1.,2.,3.));\n";
    }
    std::string const text = ifcText(data);
    std::vector<std::uint64_t> calls;
    ParseOptions options;
    options.progressStep = 4096;
    options.progress = [&](std::uint64_t parsed, std::uint64_t total) {
        EXPECT_EQ(total, text.size());
        calls.push_back(parsed);
    };
    (void)parseStepText(text, options);
    // The data is about 73,000 bytes, or some 17 steps of 4096, so more than five calls is a loose
    // bound that does not fix where they fall.
    ASSERT_GT(calls.size(), 5U);
    EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
    // The last call reports the full size, even though that need not be a multiple of the step.
    EXPECT_EQ(calls.back(), text.size());
}

// One malformed text with the error it must give. Without an entity the error must not name an
// instance, and reason need only be a part of the message.
struct ErrorCase {
    char const* name;
    std::string text;
    std::uint64_t line;
    std::optional<std::uint64_t> entity;
    char const* reason;
};

TEST(StepParser, NamesLineAndEntityOfMalformedInput)
{
    std::string const head = "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n"; // DATA; is line 5
    std::vector<ErrorCase> const cases{
        {"not a step file", "<html>", 1, std::nullopt, "does not start with ISO-10303-21"},
        {"empty", "", 1, std::nullopt, "the input is empty"},
        {"blanks and a comment", "\xEF\xBB\xBF \n/* nothing */\n", 3, std::nullopt, "only blanks and comments"},
        {"truncated in a list", head + "#1=IFCA(1);\n#2=IFCB((1.,\n2.", 8, 2, "unexpected end of input"},
        {"truncated after an instance", head + "#1=IFCA(1);\n#2=IFCB(2);\n", 8, std::nullopt, "not closed by ENDSEC"},
        {"no end marker", head + "#1=IFCA(1);\nENDSEC;\n", 8, std::nullopt, "the trailer END-ISO-10303-21; is missing"},
        // Cut within the id of a later instance: "#1" is a fragment, not instance #1 wherever that is.
        {"truncated in an id", head + "#1=IFCPERSON($);\n#2=IFCA(1);\n#1", 8, std::nullopt,
         "end of input after the fragment #1"},
        {"bad trailer", head + "#1=IFCA(1);\nENDSEC;\nEND-ISO-1-21;\n", 8, std::nullopt,
         "the trailer reads END-ISO-1-21"},
        {"trailer without semicolon", head + "#1=IFCA(1);\nENDSEC;\nEND-ISO-10303-21 #", 8, std::nullopt,
         "trailer END-ISO-10303-21 is not closed by ';'"},
        {"fragment between instances", head + "#1=IFCA(1);\nIFCB(2);", 7, std::nullopt, "found the fragment IFCB"},
        {"truncated in the header", "ISO-10303-21;\nHEADER;\nFILE_SCHEMA((", 3, std::nullopt,
         "unexpected end of input"},
        {"unterminated string", head + "#1=IFCA('abc\n\n", 6, 1, "string is not closed"},
        {"unterminated comment", head + "#1=IFCA(1);\n/* open\n\n", 7, std::nullopt, "comment is not closed"},
        {"missing comma", head + "\n#4=IFCA(1 2);", 7, 4, "expected ',' or ')'"},
        {"trailing comma", head + "#4=IFCA(1,);", 6, 4, "missing after ','"},
        {"leading comma", head + "#4=IFCA(,1);", 6, 4, "unexpected ','"},
        {"stray character", head + "#4=IFCA(@1);", 6, 4, "unexpected '@'"},
        {"typed with two values", head + "#4=IFCA(IFCLABEL('a','b'));", 6, 4, "exactly one value"},
        {"typed without parameter list", head + "#4=IFCA(IFCLABEL);", 6, 4,
         "expected '(' after the type name IFCLABEL"},
        {"missing equals", head + "#4 IFCA(1);", 6, std::nullopt, "the fragment #4 is no instance: expected '='"},
        {"missing semicolon", head + "#4=IFCA(1)\n#5=IFCB(1);", 7, 4, "expected ';'"},
        {"exponent without digits", head + "#4=IFCA(1.E);", 6, 4, "exponent has no digits"},
        {"sign without digits", head + "#4=IFCA(-);", 6, 4, "malformed number"},
        {"reference without digits", head + "#4=IFCA(#x);", 6, 4, "expected digits after '#'"},
        {"id too large", head + "#99999999999999999999=IFCA();", 6, std::nullopt, "too large"},
        {"unterminated enumeration", head + "#4=IFCA(.T,1);", 6, 4, "malformed enumeration"},
        {"malformed binary", head + "#4=IFCA(\"0FZ\");", 6, 4, "malformed binary"},
        {"duplicate id", head + "#4=IFCA();\n#5=IFCB();\n#4=IFCC();\nENDSEC;END-ISO-10303-21;", 8, 4,
         "used twice (first on line 6)"},
        {"instance without type", head + "#4=(1);", 6, 4, "expected a partial record name"},
        {"garbage in data", head + "IFCA(1);", 6, std::nullopt, "expected an instance"},
    };
    for (ErrorCase const& c : cases) {
        try {
            (void)parseStepText(c.text);
            ADD_FAILURE() << c.name << ": no error";
        } catch (StepError const& e) {
            EXPECT_EQ(e.line, c.line) << c.name << ": " << e.what();
            EXPECT_EQ(e.entityId, c.entity) << c.name << ": " << e.what();
            EXPECT_NE(e.reason.find(c.reason), std::string::npos) << c.name << ": " << e.what();
            std::string const expectedStart = "line " + std::to_string(c.line) +
                                              (c.entity ? ", entity #" + std::to_string(*c.entity) : std::string()) +
                                              ": ";
            // rfind from position 0 can match only at the very start, so this is a test for a
            // prefix.
            EXPECT_EQ(std::string(e.what()).rfind(expectedStart, 0), 0U) << c.name << ": " << e.what();
        }
    }
}

TEST(StepParser, RefusesDeepNestingWithoutExhaustingTheStack)
{
    // A depth of 300 is a little over the default limit of 256. With a million the parser has to
    // stop at the limit, since a descent through all the levels first could exhaust the stack.
    for (std::size_t depth : {std::size_t{300}, std::size_t{1'000'000}}) {
        std::string const text = ifcText("#1=IFCA(" + std::string(depth, '(') + std::string(depth, ')') + ");");
        try {
            (void)parseStepText(text);
            ADD_FAILURE() << "no error for depth " << depth;
        } catch (StepError const& e) {
            EXPECT_NE(e.reason.find("nested deeper than 256"), std::string::npos) << e.what();
            EXPECT_EQ(e.entityId, 1U);
        }
    }
    // The same 300 levels parse under a limit of 400, so the bound is an option and not fixed in
    // the parser.
    ParseOptions deeper;
    deeper.maxNestingDepth = 400;
    StepFile const file =
        parseStepText(ifcText("#1=IFCA(" + std::string(300, '(') + std::string(300, ')') + ");"), deeper);
    EXPECT_EQ(file.entities.size(), 1U);
}

TEST(StepParser, EveryTruncationOfAValidFileIsAnErrorNamingALine)
{
    // The text holds an escaped string, a comment, nested lists, a typed value, a binary and a
    // reference, so the cuts fall inside many kinds of token.
    std::string const text =
        ifcText(std::string(test::projectInMillimetres) + "#10=IFCLABEL('a''b\\X2\\00E9\\X0\\');\n/* note */\n"
                                                          "#11=IFCX((1.5E-3,-2.),IFCBOOLEAN(.T.),\"1F\",$,*,(#10));\n");
    (void)parseStepText(text);
    // end lies just behind the semicolon of the trailer. Prefixes from there on hold a complete
    // file and would parse, so the loop stays below it; its last prefix lacks only that semicolon.
    std::size_t const end = text.rfind("END-ISO-10303-21;") + std::string_view("END-ISO-10303-21;").size();
    for (std::size_t length = 0; length < end; ++length) {
        try {
            (void)parseStepText(std::string_view(text).substr(0, length));
            ADD_FAILURE() << "a prefix of " << length << " bytes parsed";
        } catch (StepError const& e) {
            EXPECT_GE(e.line, 1U) << length;
            EXPECT_LE(e.line, 20U) << length;
        }
    }
}

// A value with everything it holds, as text: list elements and wrapped values are followed wherever they lie.
void describe(StepFile const& file, Value const& v, std::string& out)
{
    // Kind and size() are written for each value. For a typed value size() is the number of its
    // type, so a wrong number shows up here even before the name is written.
    out += " " + std::to_string(static_cast<int>(v.kind)) + ":" + std::to_string(v.size());
    switch (v.kind) {
    case ValueKind::list:
        out += "(";
        for (Value const& element : file.elements(v)) {
            describe(file, element, out);
        }
        out += ")";
        break;
    case ValueKind::typed:
        out += file.typeNames[v.size()] + "[";
        // data() of a typed value is the position of the wrapped value, which may differ between
        // two parses. The value found there is described, and the position itself is not written.
        describe(file, file.values[v.data()], out);
        out += "]";
        break;
    case ValueKind::string:
    case ValueKind::binary:
    case ValueKind::enumeration:
        out += ":" + std::string(file.rawText(v));
        break;
    default:
        // Integers, reals, references, $ and * have neither text nor children, so their stored
        // data is compared directly.
        out += ":" + std::to_string(v.data());
        break;
    }
}

// What a parse gives, in a form two parses can be compared by: the type numbers, every instance with all its
// values, or the error. Which segment the values lie in may differ.
std::string outcome(std::string_view text, unsigned threads, std::uint64_t segmentCapacity = StepValues::segmentCapacity)
{
    ParseOptions options;
    options.threads = threads;
    options.segmentCapacity = segmentCapacity;
    options.minimumStretch = 1; // cut even the smallest text into stretches
    std::string out;
    try {
        StepFile const file = parseStepText(text, options);
        // The type names come first and in their stored order, because Entity::type and the size()
        // of typed values are indexes into this list.
        for (std::string const& name : file.typeNames) {
            out += name + ",";
        }
        for (auto const* list : {&file.headerEntities, &file.entities}) {
            for (Entity const& e : *list) {
                out += "\n#" + std::to_string(e.id) + " " + std::to_string(e.type) + " l" + std::to_string(e.line) +
                       " +" + std::to_string(e.parameterCount) + (e.complex ? " complex" : "");
                for (Value const& v : file.parameters(e)) {
                    describe(file, v, out);
                }
            }
        }
        // find must lead to the very element of the list, so addresses are compared and not ids. A
        // duplicate or a stale index entry would show here.
        for (Entity const& e : file.entities) {
            EXPECT_EQ(file.find(e.id), &e);
        }
    } catch (StepError const& e) {
        // An error becomes a result too, with its line and entity in the message, so parses that
        // fail can be compared like those that succeed.
        out = std::string("error: ") + e.what();
    }
    return out;
}

TEST(StepParser, GivesTheSameFileOnAnyNumberOfThreads)
{
    // Texts that fake instance starts (";#n=" in strings and comments), types first met late, complex instances
    // and a second DATA section, so that stretches start falsely and type numbers must be merged in file order.
    std::string data;
    // Sixty instances over six forms give ten of each, spread over the whole text so that the
    // stretches meet a mixture.
    for (int i = 1; i <= 60; ++i) {
        std::string const id = std::to_string(i);
        switch (i % 6) {
        case 0:
            // The string contains a line break followed by what looks like a new instance #9; a
            // stretch that starts there has begun inside a string.
            data += "#" + id + "=IFCLABEL('it''s;#" + id + "=IFCX(1);\n#9=IFCY(');\n";
            break;
        case 1:
            data += "#" + id + "=IFCA((1.5,-2),IFCREAL(3.),.T.,$,*,#" + id + ");\n";
            break;
        case 2:
            // The number in the type name makes ten different types, each met first at another
            // place in the text. After a parse on several threads they must still be numbered as
            // one thread numbers them.
            data += "/* ;\n#99=IFCZ(); */ #" + id + " = ifcType" + std::to_string(i) + "(\"0F\");\n";
            break;
        case 3:
            // No line break follows, so the next instance starts on the same line and its line
            // number depends on counting breaks, not instances.
            data += "#" + id + "=(IFCB((#1)) IFCC('x;#1=') );";
            break;
        case 4:
            data += "#" + id + "=IFCD(((1,2),(3,4)),IFCE((5)));\n";
            break;
        default:
            // The whole argument is one string: a quote opens it, each doubled quote stands for an
            // apostrophe, and the last one closes it. Its value is ';#70=IFCG();' with the
            // apostrophes, so #70 must not become an instance.
            data += "#" + id + "=IFCF(''';#70=IFCG();''');\n";
            break;
        }
    }
    std::string const text = ifcText(data);
    // The second DATA section uses IFCA again, which must keep the number it got in the first, and
    // adds IFCH as a new type.
    std::string const twoSections = "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n" + data +
                                    "ENDSEC;\nDATA;\n#100=IFCH(1);\n#101=IFCA(2);\nENDSEC;\nEND-ISO-10303-21;\n";
    for (std::string const& t : {text, twoSections}) {
        std::string const one = outcome(t, 1);
        // The reference must be a successful parse; otherwise the comparisons below could pass on
        // equal error messages.
        ASSERT_EQ(one.rfind("error", 0), std::string::npos) << one;
        for (unsigned threads : {2U, 3U, 8U}) {
            EXPECT_EQ(outcome(t, threads), one) << threads << " threads";
        }
        // Segments of a few values: stretches end when theirs is full, the one-pass parse goes on in new ones.
        for (unsigned threads : {1U, 4U}) {
            EXPECT_EQ(outcome(t, threads, 24), one) << threads << " threads, small segments";
        }
    }
    ParseOptions small;
    small.segmentCapacity = 24;
    // Shows that a capacity of 24 really splits the values over several segments, without which
    // the runs with small segments would test nothing new.
    EXPECT_GT(parseStepText(text, small).values.segments().size(), 4U);

    // Whatever the cut, a prefix fails (or parses) alike on one thread and on several.
    std::size_t const end = text.size();
    // Cutting at every seventh byte from DATA; on keeps the number of parses down while the cuts
    // still land in strings, comments, ids and lists.
    for (std::size_t length = text.find("DATA;"); length < end; length += 7) {
        std::string_view const prefix = std::string_view(text).substr(0, length);
        EXPECT_EQ(outcome(prefix, 4), outcome(prefix, 1)) << length;
    }
    // A fault in a late stretch is named with the file's own line.
    std::string const late = ifcText(data + "#500=IFCA(1 2);\n");
    // The reference message comes from one thread. The check after it makes sure that both
    // outcomes are the intended error about the missing comma.
    EXPECT_EQ(outcome(late, 8), outcome(late, 1));
    EXPECT_NE(outcome(late, 1).find("entity #500: expected ','"), std::string::npos) << outcome(late, 1);
}

TEST(StepParser, ReadsMappedFilesAndTheirTextsAfterThePagesAreHandedBack)
{
    // The process id in the folder name keeps test runs that go on at the same time from writing
    // to the same files.
    auto const folder = std::filesystem::temp_directory_path() / ("zet-step-map-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string data;
    // Three thousand labels come to about 85,000 bytes, which is some twenty stretches of 4096,
    // enough to occupy all four threads.
    for (int i = 1; i <= 3000; ++i) {
        data += "#" + std::to_string(i) + "=IFCLABEL('text " + std::to_string(i) + "');\n";
    }
    std::string const text = ifcText(data);
    {
        // Both streams are temporaries that are destroyed at the end of their statement, so the
        // files are written out and closed before they are mapped.
        std::ofstream(folder / "model.ifc", std::ios::binary) << text;
        std::ofstream(folder / "empty.ifc", std::ios::binary);
    }
    for (unsigned threads : {1U, 4U}) {
        ParseOptions options;
        options.threads = threads;
        options.minimumStretch = 4096;
        options.progressStep = 4096;
        // Parsed pages may be handed back during the parse, yet strings are read from the text
        // later. The checks on instances 1 and 2999 make sure that early and late texts are still
        // readable.
        options.releaseParsedText = true;
        StepFile const file = readStepFile(folder / "model.ifc", options);
        // Without this check the test could pass on a file that was read into memory and never
        // mapped.
        EXPECT_TRUE(file.buffer.mapped());
        ASSERT_EQ(file.entities.size(), 3000U);
        EXPECT_EQ(file.text(file.parameters(*file.find(1))[0]), "text 1") << threads;
        EXPECT_EQ(file.text(file.parameters(*file.find(2999))[0]), "text 2999") << threads;
    }
    // An empty file gives an empty text and no error, unlike an absent one, which throws.
    EXPECT_TRUE(StepText::map(folder / "empty.ifc").empty());
    try {
        (void)StepText::map(folder / "absent.ifc");
        ADD_FAILURE() << "an absent file mapped";
    } catch (std::runtime_error const& e) {
        EXPECT_NE(std::string(e.what()).find("cannot open"), std::string::npos) << e.what();
    }
    // The parsed files went out of scope with each turn of the loop, so none of them still uses
    // the folder when it is removed.
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace zet::ifc
