/*
 * Checks the translation between enumeration values and their texts, in both directions where both
 * exist. A table of raw numbers, valid and invalid, runs through one parameterized test that
 * compares the exact text and the storage it lies in. A few direct checks then tie named
 * enumerators to texts, because the table knows only numbers. The reverse lookup gets texts that
 * differ from a known one by case, a blank, a missing or extra letter or a zero byte, and must
 * treat them as unknown.
 */
#include "Generate/Draw/Representation.h"

#include <gtest/gtest.h>

#include "Generate/Draw/IfcGeometricRepresentationContextEnum.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using zet::generate::draw::Representation;
using Context = zet::generate::draw::resource::representation::IfcGeometricRepresentationContextEnum;

// The ends of the 32-bit range show that a lookup handles values far from its enumerators, as a
// table indexed without a range check would not.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// One row of a text table: which lookup, the raw value handed to it, and the expected text.
struct TextRow {
    char const* lookup;
    // Takes the raw number instead of an enumeration, so lookups over different enumeration types
    // fit in one column.
    char const* (*text)(std::int32_t);
    std::int32_t value;
    char const* expected;
};

// Makes a failure report read like a call, such as sType(29), in place of raw bytes.
void PrintTo(TextRow const& row, std::ostream* os) { *os << row.lookup << "(" << row.value << ")"; }

// A test name may hold letters, digits and underscores only: "sContextIdentifier(Schema)" with -1 becomes
// sContextIdentifierSchema_minus1.
std::string textRowName(::testing::TestParamInfo<TextRow> const& info)
{
    std::string name;
    for (char const* c = info.param.lookup; *c != '\0'; ++c) {
        // The cast matters: isalnum is undefined for a negative value, which a plain char may
        // hold.
        if (std::isalnum(static_cast<unsigned char>(*c)) != 0) {
            name += *c;
        }
    }
    std::string const digits = std::to_string(info.param.value);
    // The sign is cut from the text and the number is never negated, so the lowest value works too
    // and ends in _minus2147483648.
    name += info.param.value < 0 ? "_minus" + digits.substr(1) : "_" + digits;
    return name;
}

// This adapter and those below turn the raw number into the enumeration that the lookup expects,
// and so give all of them the signature the table needs.
char const* type(std::int32_t v) { return Representation::sType(static_cast<Representation::Type>(v)); }
char const* identifier(std::int32_t v)
{
    return Representation::sIdentifier(static_cast<Representation::Identifier>(v));
}
// The lookup is overloaded, and the type named in the cast picks the overload. The same number
// thus gives different texts: 1 is "Axis" for a model, "Annotation" for a plan and "SideView" for
// a schema.
char const* model(std::int32_t v)
{
    return Context::sContextIdentifier(static_cast<Context::ModelContextIdentifier>(v));
}
char const* plan(std::int32_t v) { return Context::sContextIdentifier(static_cast<Context::PlanContextIdentifier>(v)); }
char const* schema(std::int32_t v)
{
    return Context::sContextIdentifier(static_cast<Context::SchemaContextIdentifier>(v));
}
char const* contextType(std::int32_t v) { return Context::sContextType(static_cast<Context::ContextType>(v)); }

// The rows are built on the first call, so they exist whenever the test registration asks for them
// during static initialization.
std::vector<TextRow> const& textTable()
{
    // Unknown numbers are answered in two ways. sType and sIdentifier give an empty text, while
    // the context lookups fall back to a regular one: "Body", "Annotation", "SideView" or "Model".
    // The rows just past either end of a range, such as 0 and 29 for sType, catch a range that is
    // off by one. A new enumerator needs its own row, and the first number past the end moves up.
    static std::vector<TextRow> const rows{
        {"sType", type, 1, "Point"},
        {"sType", type, 2, "PointCloud"},
        {"sType", type, 3, "Curve"},
        {"sType", type, 4, "Curve2D"},
        {"sType", type, 5, "Curve3D"},
        {"sType", type, 6, "Surface"},
        {"sType", type, 7, "Surface2D"},
        {"sType", type, 8, "Surface3D"},
        {"sType", type, 9, "FillArea"},
        {"sType", type, 10, "Text"},
        {"sType", type, 11, "AdvancedSurface"},
        {"sType", type, 12, "GeometricSet"},
        {"sType", type, 13, "GeometricCurveSet"},
        {"sType", type, 14, "Annotation2D"},
        {"sType", type, 15, "SurfaceModel"},
        {"sType", type, 16, "Tessellation"},
        {"sType", type, 17, "SolidModel"},
        {"sType", type, 18, "SweptSolid"},
        {"sType", type, 19, "AdvancedSweptSolid"},
        {"sType", type, 20, "Brep"},
        {"sType", type, 21, "AdvancedBrep"},
        {"sType", type, 22, "CSG"},
        {"sType", type, 23, "Clipping"},
        {"sType", type, 24, "BoundingBox"},
        {"sType", type, 25, "SectionedSpine"},
        {"sType", type, 26, "LightSource"},
        {"sType", type, 27, "MappedRepresentation"},
        {"sType", type, 28, "SurfaceOrSolidModel"},
        {"sType", type, 0, ""},
        {"sType", type, 29, ""},
        {"sType", type, -1, ""},
        {"sType", type, kMin, ""},
        {"sType", type, kMax, ""},

        {"sIdentifier", identifier, 1, "Box"},
        {"sIdentifier", identifier, 2, "Annotation"},
        {"sIdentifier", identifier, 3, "Axis"},
        {"sIdentifier", identifier, 4, "FootPrint"},
        {"sIdentifier", identifier, 5, "Profile"},
        {"sIdentifier", identifier, 6, "Surface"},
        {"sIdentifier", identifier, 7, "Body"},
        {"sIdentifier", identifier, 8, "BodyFallBack"},
        {"sIdentifier", identifier, 9, "Clearance"},
        {"sIdentifier", identifier, 10, "Lighting"},
        {"sIdentifier", identifier, 11, "ZET_Origo"},
        {"sIdentifier", identifier, 12, "ZET_Marker"},
        {"sIdentifier", identifier, 13, "ZET_MarkerOrigo"},
        {"sIdentifier", identifier, 14, "ZET_ProductText"},
        {"sIdentifier", identifier, 15, "ZET_ProductTextOrigo"},
        {"sIdentifier", identifier, 0, ""},
        {"sIdentifier", identifier, 16, ""},
        {"sIdentifier", identifier, -1, ""},
        {"sIdentifier", identifier, kMin, ""},
        {"sIdentifier", identifier, kMax, ""},

        {"sContextIdentifier(Model)", model, 0, "Box"},
        {"sContextIdentifier(Model)", model, 1, "Axis"},
        {"sContextIdentifier(Model)", model, 2, "FootPrint"},
        {"sContextIdentifier(Model)", model, 3, "Profile"},
        {"sContextIdentifier(Model)", model, 4, "Body"},
        {"sContextIdentifier(Model)", model, 5, "Body"},
        {"sContextIdentifier(Model)", model, -1, "Body"},
        {"sContextIdentifier(Model)", model, kMin, "Body"},
        {"sContextIdentifier(Model)", model, kMax, "Body"},

        {"sContextIdentifier(Plan)", plan, 0, "Annotation"},
        {"sContextIdentifier(Plan)", plan, 1, "Annotation"},
        {"sContextIdentifier(Plan)", plan, -1, "Annotation"},
        {"sContextIdentifier(Plan)", plan, kMax, "Annotation"},

        {"sContextIdentifier(Schema)", schema, 0, "TopView"},
        {"sContextIdentifier(Schema)", schema, 1, "SideView"},
        {"sContextIdentifier(Schema)", schema, 2, "SideView"},
        {"sContextIdentifier(Schema)", schema, -1, "SideView"},
        {"sContextIdentifier(Schema)", schema, kMin, "SideView"},

        {"sContextType", contextType, 0, "Model"},
        {"sContextType", contextType, 1, "Plan"},
        {"sContextType", contextType, 2, "Schema"},
        {"sContextType", contextType, 3, "Model"},
        {"sContextType", contextType, -1, "Model"},
        {"sContextType", contextType, kMin, "Model"},
        {"sContextType", contextType, kMax, "Model"},
    };
    return rows;
}

class RepresentationTextTable : public ::testing::TestWithParam<TextRow> {};

TEST_P(RepresentationTextTable, GivesTheExactText)
{
    TextRow const& row = GetParam();
    char const* const text = row.text(row.value);
    // Unknown values must still give a text, never null, so callers can use the result as a C
    // string; a null ends the test here.
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, row.expected);
    // Static texts: a second call answers the same storage.
    EXPECT_EQ(row.text(row.value), text);
}

// Test names are built from lookup and value, and GoogleTest requires them to be unique, so a pair
// must not appear twice in the table.
INSTANTIATE_TEST_SUITE_P(EveryValue, RepresentationTextTable, ::testing::ValuesIn(textTable()), textRowName);

TEST(RepresentationEnumerations, ValuesMatchTheirTexts)
{
    // Renumbering an enumerator would pass the table, which casts plain numbers, but fails here.
    EXPECT_STREQ(Representation::sType(Representation::Type::CSG), "CSG");
    EXPECT_STREQ(Representation::sType(Representation::Type::Unknown), "");
    EXPECT_STREQ(Representation::sIdentifier(Representation::Identifier::ZET_ProductTextOrigo), "ZET_ProductTextOrigo");
    EXPECT_STREQ(Context::sContextIdentifier(Context::ModelContextIdentifier::Body), "Body");
    EXPECT_STREQ(Context::sContextIdentifier(Context::PlanContextIdentifier::Annotation), "Annotation");
    EXPECT_STREQ(Context::sContextIdentifier(Context::SchemaContextIdentifier::SideView), "SideView");
    EXPECT_STREQ(Context::sContextType(Context::ContextType::Schema), "Schema");
}

struct ContextTypeRow {
    // A std::string keeps its length, so a row can hold a zero byte that a C string would end at.
    std::string text;
    Context::ContextType expected;
};

// Prints the length as well, because a trailing zero byte may not show on a terminal: "Plan" has 4
// characters, the variant with the zero byte 5.
void PrintTo(ContextTypeRow const& row, std::ostream* os) { *os << '"' << row.text << "\" (" << row.text.size() << ")"; }

// The text spelled as a test name: letters and digits as they are, a blank as "Blank", a zero byte as "Nul".
std::string contextTypeRowName(::testing::TestParamInfo<ContextTypeRow> const& info)
{
    std::string name;
    for (char const c : info.param.text) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            name += c;
        } else {
            // Spelling out the odd characters keeps the names apart: " Plan" becomes BlankPlan,
            // "Plan " becomes PlanBlank and the text with the zero byte PlanNul. Simply dropping
            // them would give all three the name Plan, which GoogleTest rejects as a duplicate.
            name += c == ' ' ? "Blank" : c == '\0' ? "Nul" : "Other";
        }
    }
    // An empty text leaves no characters, and a test name may not be empty.
    return name.empty() ? "Empty" : name;
}

class ContextTypeFromText : public ::testing::TestWithParam<ContextTypeRow> {};

TEST_P(ContextTypeFromText, MatchesWholeTextCaseSensitively)
{
    ContextTypeRow const& row = GetParam();
    EXPECT_EQ(Context::contextType(row.text), row.expected);
}

TEST_P(ContextTypeFromText, RoundTripsThroughItsText)
{
    ContextTypeRow const& row = GetParam();
    // The comparison covers the full length of the string, so "Plan" followed by a zero byte does
    // not count as known and must come back as "Model". "Model" itself needs no mention, since the
    // expected text is the same either way.
    bool const known = row.text == "Plan" || row.text == "Schema";
    EXPECT_STREQ(Context::sContextType(Context::contextType(row.text)), known ? row.text.c_str() : "Model");
}

// "Pla" and "Schemas" catch a lookup that compares only a prefix. The last two rows state their
// lengths, 5 and 8, because a string built from the bare literal would stop at the zero byte and
// merely repeat "Plan" and "Schema".
INSTANTIATE_TEST_SUITE_P(Texts, ContextTypeFromText,
                         ::testing::Values(ContextTypeRow{"Plan", Context::ContextType::Plan},
                                           ContextTypeRow{"Schema", Context::ContextType::Schema},
                                           ContextTypeRow{"Model", Context::ContextType::Model},
                                           ContextTypeRow{"", Context::ContextType::Model},
                                           ContextTypeRow{"plan", Context::ContextType::Model},
                                           ContextTypeRow{"PLAN", Context::ContextType::Model},
                                           ContextTypeRow{"Plan ", Context::ContextType::Model},
                                           ContextTypeRow{" Plan", Context::ContextType::Model},
                                           ContextTypeRow{"Pla", Context::ContextType::Model},
                                           ContextTypeRow{"Schemas", Context::ContextType::Model},
                                           ContextTypeRow{std::string("Plan\0", 5), Context::ContextType::Model},
                                           ContextTypeRow{std::string("Schema\0x", 8), Context::ContextType::Model}),
                         contextTypeRowName);

// Goes from value to text and back, the opposite way to the test above. Two types sharing a text
// would fail here, as would a type whose text is not recognized, with one exception: Model is also
// the answer for unknown texts, so it returns in any case.
TEST(ContextType, EveryTypeRoundTripsThroughItsText)
{
    for (auto const type : {Context::ContextType::Model, Context::ContextType::Plan, Context::ContextType::Schema}) {
        EXPECT_EQ(Context::contextType(Context::sContextType(type)), type);
    }
}

} // namespace
