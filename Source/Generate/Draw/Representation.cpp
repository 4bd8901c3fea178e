#include "Generate/Draw/Representation.h"

#include <array>
#include <cstddef>

namespace zet::generate::draw {

namespace {

// Indexed by the enumeration's value; entry 0 is the text of "none" and of every unknown value.
constexpr std::array<char const*, 29> typeTexts{
    "",
    "Point", "PointCloud", "Curve", "Curve2D", "Curve3D", "Surface", "Surface2D",
    "Surface3D", "FillArea", "Text", "AdvancedSurface", "GeometricSet", "GeometricCurveSet", "Annotation2D",
    "SurfaceModel", "Tessellation", "SolidModel", "SweptSolid", "AdvancedSweptSolid", "Brep", "AdvancedBrep",
    "CSG", "Clipping", "BoundingBox", "SectionedSpine", "LightSource", "MappedRepresentation",
    "SurfaceOrSolidModel",
};

constexpr std::array<char const*, 16> identifierTexts{
    "",
    "Box", "Annotation", "Axis", "FootPrint", "Profile", "Surface", "Body", "BodyFallBack",
    "Clearance", "Lighting", "ZET_Origo", "ZET_Marker", "ZET_MarkerOrigo", "ZET_ProductText",
    "ZET_ProductTextOrigo",
};

static_assert(static_cast<std::size_t>(Representation::Type::SurfaceOrSolidModel) + 1 == typeTexts.size());
static_assert(static_cast<std::size_t>(Representation::Identifier::ZET_ProductTextOrigo) + 1 ==
              identifierTexts.size());

// A host may hand over any 32-bit value: look it up only when it is a valid index.
template <typename Enum, std::size_t N>
char const* textOf(std::array<char const*, N> const& texts, Enum value)
{
    auto const index = static_cast<std::int32_t>(value);
    if (index < 0 || static_cast<std::size_t>(index) >= N) {
        return texts[0];
    }
    return texts[static_cast<std::size_t>(index)];
}

} // namespace

char const* Representation::sType(Type type) { return textOf(typeTexts, type); }

char const* Representation::sIdentifier(Identifier identifier) { return textOf(identifierTexts, identifier); }

} // namespace zet::generate::draw
