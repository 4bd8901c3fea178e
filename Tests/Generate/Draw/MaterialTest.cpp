/*
 * Checks that a material stores what it is given without judging it, and that textures and their
 * payloads have exactly one owner at a time. Plain values go through a setter and come back from
 * the getter, including colours and factors outside the usual range and values that are cleared
 * again. Ownership is followed with a payload that raises a shared counter when destroyed: the
 * tests move textures about and compare the counter before and after the scope that owns them.
 */
#include "Generate/Draw/Material.h"

#include <gtest/gtest.h>

#include "Support/TestNames.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace {

using zet::generate::draw::Color;
using zet::generate::draw::Material;
using zet::generate::draw::Texture;

// Textures own their payload, so a copy must not compile. A move that cannot throw lets a list of
// them grow without the risk of losing elements halfway.
static_assert(std::is_nothrow_move_constructible_v<Texture> && !std::is_copy_constructible_v<Texture>);
static_assert(std::is_nothrow_move_constructible_v<Material> && !std::is_copy_constructible_v<Material>);
// Pins the enumeration to four bytes; a change of its underlying type stops the build.
static_assert(sizeof(Material::Reflectance) == 4);

// A payload that tells, by number, which texture it belongs to and counts its destructions.
struct CountingPayload : Texture::Payload {
    CountingPayload(int id_, int& destroyed_) : id(id_), destroyed(destroyed_) {}
    ~CountingPayload() override { ++destroyed; }
    int id;
    // Refers to the test's own counter, which must outlive the payload. The tests therefore
    // declare the counter outside the inner block that holds the textures.
    int& destroyed;
};

// Derives repeatT from the number, so a plain value can be checked along with the payload: id 1
// gives false, id 2 gives true.
Texture countedTexture(int id, int& destroyed)
{
    Texture texture;
    texture.repeatT = (id % 2) == 0;
    texture.payload = std::make_unique<CountingPayload>(id, destroyed);
    return texture;
}

// Needs a texture with a payload, as the pointer is dereferenced unchecked. A payload of another
// type makes the reference cast throw std::bad_cast, which fails the test.
int idOf(Texture const& texture) { return dynamic_cast<CountingPayload const&>(*texture.payload).id; }

TEST(Material, NewMaterialHasTheDocumentedDefaults)
{
    Material const material;
    EXPECT_EQ(material.getSurfaceColor(), (Color{0.5f, 0.5f, 0.5f}));
    EXPECT_FALSE(material.getOpacity());
    EXPECT_FALSE(material.getDiffuseColor());
    EXPECT_FALSE(material.getTransmissionColor());
    EXPECT_FALSE(material.getDiffuseTransmissionColor());
    EXPECT_FALSE(material.getReflectionColor());
    EXPECT_FALSE(material.getSpecularColor());
    EXPECT_FALSE(material.getSpecularHighlight());
    EXPECT_EQ(material.getReflectanceMehod(), Material::Reflectance::NotDefined);
    EXPECT_TRUE(material.getDiffuseTextures().empty());
    EXPECT_TRUE(material.getName().empty());
}

using ColorSetter = void (Material::*)(std::optional<Color> const&);
using ColorGetter = std::optional<Color> const& (Material::*)() const;
// Holds a setter and getter as member pointers, so one test body can serve all optional colours.
// Both must belong to the same colour, or the test reads back something it never wrote.
struct ColorAccessors {
    char const* name;
    ColorSetter set;
    ColorGetter get;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the name where it would
// otherwise dump the bytes of the member pointers.
void PrintTo(ColorAccessors const& accessors, std::ostream* os) { *os << accessors.name; }

class MaterialOptionalColor : public ::testing::TestWithParam<ColorAccessors> {};

TEST_P(MaterialOptionalColor, StoresPresentThenAbsent)
{
    auto const [name, set, get] = GetParam();
    Material material;
    Color const color{0.25f, 2.0f, -1.0f}; // out of [0, 1] on purpose: nothing is clamped
    (material.*set)(color);
    ASSERT_TRUE((material.*get)());
    EXPECT_EQ(*(material.*get)(), color);
    (material.*set)(std::nullopt);
    EXPECT_FALSE((material.*get)());
    // The surface colour is not optional and was never set here, so it must still hold its default
    // after both calls.
    EXPECT_EQ(material.getSurfaceColor(), (Color{0.5f, 0.5f, 0.5f})) << name << " touched the surface colour";
}

INSTANTIATE_TEST_SUITE_P(
    EveryColor, MaterialOptionalColor,
    ::testing::Values(ColorAccessors{"DiffuseColor", &Material::setDiffuseColor, &Material::getDiffuseColor},
                      ColorAccessors{"TransmissionColor", &Material::setTransmissionColor,
                                     &Material::getTransmissionColor},
                      ColorAccessors{"DiffuseTransmissionColor", &Material::setDiffuseTransmissionColor,
                                     &Material::getDiffuseTransmissionColor},
                      ColorAccessors{"ReflectionColor", &Material::setReflectionColor, &Material::getReflectionColor},
                      ColorAccessors{"SpecularColor", &Material::setSpecularColor, &Material::getSpecularColor}),
    zet::test::ByName{});

TEST(Material, OptionalFactorsStorePresentThenAbsent)
{
    Material material;
    material.setOpacity(1.5f);
    material.setSpecularHighlight(-3.0f);
    EXPECT_EQ(material.getOpacity(), 1.5f);
    EXPECT_EQ(material.getSpecularHighlight(), -3.0f);

    material.setOpacity(std::nullopt);
    EXPECT_FALSE(material.getOpacity());
    // Clearing the opacity must leave the other factor alone; the two are stored independently.
    EXPECT_EQ(material.getSpecularHighlight(), -3.0f);
    material.setSpecularHighlight(std::nullopt);
    EXPECT_FALSE(material.getSpecularHighlight());
}

TEST(Material, SurfaceColorAndReflectanceAreStoredAsGiven)
{
    Material material;
    material.setSurfaceColor({1.0f, 0.0f, 0.125f});
    EXPECT_EQ(material.getSurfaceColor(), (Color{1.0f, 0.0f, 0.125f}));
    material.setReflectanceMehod(Material::Reflectance::Strauss);
    EXPECT_EQ(material.getReflectanceMehod(), Material::Reflectance::Strauss);
    // 99 stands for a value outside the enumerators: it is neither rejected nor mapped to
    // NotDefined, so readers of the value must cope with it.
    material.setReflectanceMehod(static_cast<Material::Reflectance>(99));
    EXPECT_EQ(static_cast<int>(material.getReflectanceMehod()), 99);
}

TEST(Material, NameTakesExactlyTheViewsCharacters)
{
    Material material;
    std::string const text = "BrickWall-Exterior";
    // The view covers 9 of the 18 characters. A setter that read up to the terminating zero would
    // store the whole text, "-Exterior" included.
    material.setName(std::string_view(text).substr(0, 9)); // not terminated where it ends
    EXPECT_EQ(material.getName(), "BrickWall");
    // The length is given because a view built from the bare literal would end at the zero byte
    // and hold only "a".
    material.setName(std::string_view("a\0b", 3));
    EXPECT_EQ(material.getName(), std::string("a\0b", 3));
    material.setName({});
    EXPECT_EQ(material.getName(), "");
}

TEST(Texture, MoveHandsThePayloadOverAndCopiesThePlainValues)
{
    int destroyed = 0;
    {
        Texture source = countedTexture(7, destroyed);
        source.repeatS = false;
        source.scaleS = 2.5f;
        Texture target = std::move(source);
        EXPECT_EQ(source.payload, nullptr); // NOLINT(bugprone-use-after-move): the moved-from state is the point
        ASSERT_NE(target.payload, nullptr);
        EXPECT_EQ(idOf(target), 7);
        EXPECT_FALSE(target.repeatS);
        EXPECT_EQ(target.scaleS, 2.5f);

        Texture other = countedTexture(8, destroyed);
        other = std::move(target); // the payload it held goes first
        // Assignment destroyed payload 8, which other held before, while payload 7 merely changed
        // hands for the second time.
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(idOf(other), 7);
    }
    // Leaving the block adds payload 7 to the count. The two moved-from textures hold null and add
    // nothing; a count of 3 would mean a double deletion.
    EXPECT_EQ(destroyed, 2); // each payload once, through the base
}

TEST(Material, KeepsTexturesInCallOrderAndOwnsThem)
{
    int destroyed = 0;
    {
        Material material;
        Texture textures[] = {countedTexture(1, destroyed), countedTexture(2, destroyed), countedTexture(3, destroyed)};
        for (Texture& texture : textures) {
            material.addDiffuseTexture(std::move(texture));
        }
        for (Texture const& texture : textures) {
            EXPECT_EQ(texture.payload, nullptr); // NOLINT(bugprone-use-after-move)
        }
        auto const& stored = material.getDiffuseTextures();
        ASSERT_EQ(stored.size(), 3u);
        EXPECT_EQ(idOf(stored[0]), 1);
        EXPECT_EQ(idOf(stored[1]), 2);
        EXPECT_EQ(idOf(stored[2]), 3);
        EXPECT_FALSE(stored[0].repeatT);
        EXPECT_TRUE(stored[1].repeatT);
        EXPECT_EQ(destroyed, 0); // growing the list moves, never destroys, payloads

        Material moved = std::move(material);
        EXPECT_EQ(moved.getDiffuseTextures().size(), 3u);
        // Moving the material hands over the whole list, so the count stays at 0 until the new
        // owner leaves the block and brings it to 3.
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 3);
}

TEST(Material, AcceptsATextureWithoutPayload)
{
    Material material;
    material.addDiffuseTexture(Texture{});
    ASSERT_EQ(material.getDiffuseTextures().size(), 1u);
    // A texture without a payload is still listed, so code that walks the list must test the
    // pointer before using it.
    EXPECT_EQ(material.getDiffuseTextures()[0].payload, nullptr);
}

} // namespace
