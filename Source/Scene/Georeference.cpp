/*
 * Finds how a model's coordinates relate to a map by scanning the parsed entities. The first
 * usable map conversion entity decides the result, together with the projected reference system it
 * points to. Only when there is none are the two property sets searched by name, and without a
 * conversion set the answer is absent. Both routes fill the same Georeference, read numbers
 * through numberAt and leave the file unchanged; fromPropertySets marks the second route.
 */
#include "Scene/SceneReadersPrivate.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

namespace zet::scene {

namespace {

// A number attribute (a real, or an integer where a writer put one); absent otherwise.
std::optional<double> numberAt(ifc::StepFile const& file, ifc::Entity const& entity, std::size_t index)
{
    // Makes a missing trailing attribute count as absent, so that callers can ask for optional
    // ones without checking the count themselves.
    if (index >= entity.parameterCount) {
        return std::nullopt;
    }
    // Unwrapped first because the nominal value of a property normally names its type, as in
    // IFCLENGTHMEASURE(12.5).
    ifc::Value const& value = file.unwrapped(file.parameters(entity)[index]);
    if (value.kind == ifc::ValueKind::real) {
        return value.real();
    }
    if (value.kind == ifc::ValueKind::integer) {
        return static_cast<double>(value.integer());
    }
    return std::nullopt;
}

// "METRE", "MILLIMETRE" (prefix and name of an IfcSIUnit) or the name of a conversion-based unit.
std::string unitName(ifc::StepFile const& file, ifc::Entity const& unit)
{
    std::string_view const type = file.typeName(unit);
    if (type == "IFCSIUNIT") {
        return attributeText(file, unit, 2) + attributeText(file, unit, 3);
    }
    if (type == "IFCCONVERSIONBASEDUNIT" || type == "IFCCONVERSIONBASEDUNITWITHOFFSET") {
        return attributeText(file, unit, 2);
    }
    return {};
}

bool sameLetters(std::string_view a, std::string_view b)
{
    // The sizes are compared first, as std::equal reads as many characters of b as a has. The
    // casts are needed because tolower is undefined for negative char values, which bytes above
    // 127 can be.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The property set of this name (in any case: files write ePset_ and EPset_): the first related to an IfcSite by an
// IfcRelDefinesByProperties, else the first in the file; null when there is none.
ifc::Entity const* namedSet(ifc::StepFile const& file, std::string_view name)
{
    // An empty optional equals no entity's type number, so when either type has no number its
    // tests simply never match.
    std::optional<std::uint32_t> const setType = file.typeNumber("IFCPROPERTYSET");
    std::optional<std::uint32_t> const relation = file.typeNumber("IFCRELDEFINESBYPROPERTIES");
    auto const isNamed = [&](ifc::Entity const* set) {
        // The count of at least 5 is also what lets forEachSingleValue read parameter 4 of the
        // returned set without a check.
        return set != nullptr && !set->complex && set->type == setType && set->parameterCount >= 5 &&
               sameLetters(attributeText(file, *set, 2), name);
    };
    ifc::Entity const* first = nullptr;
    for (ifc::Entity const& entity : file.entities) {
        // Only remembered, not returned: a relation further on may still tie a set of this name to
        // a site, and that one takes precedence.
        if (first == nullptr && isNamed(&entity)) {
            first = &entity;
        }
        // Parameters 4 (the related objects) and 5 (the property set) are read below, hence at
        // least 6.
        if (entity.complex || entity.type != relation || entity.parameterCount < 6) {
            continue;
        }
        auto const parameters = file.parameters(entity);
        ifc::Entity const* const set = file.resolve(parameters[5]);
        // Tested before the objects are walked, so that the lists of unrelated relations, which
        // can be long, are not resolved.
        if (!isNamed(set)) {
            continue;
        }
        for (ifc::Value const& element : file.elements(file.unwrapped(parameters[4]))) {
            if (ifc::Entity const* object = file.resolve(element);
                object != nullptr && !object->complex && file.typeName(*object) == "IFCSITE") {
                return set;
            }
        }
    }
    return first;
}

// The nominal value of each single-value property of a set, by name.
template <class Visit> void forEachSingleValue(ifc::StepFile const& file, ifc::Entity const& set, Visit&& visit)
{
    // Expects a set from namedSet, which has checked that parameter 4 exists. Elements that do not
    // resolve, and properties of other kinds, are passed over.
    for (ifc::Value const& element : file.elements(file.unwrapped(file.parameters(set)[4]))) {
        if (ifc::Entity const* property = file.resolve(element); property != nullptr && !property->complex &&
                                                                  property->parameterCount >= 3 &&
                                                                  file.typeName(*property) == "IFCPROPERTYSINGLEVALUE") {
            visit(attributeText(file, *property, 0), *property);
        }
    }
}

// IFC2X3 has no IfcMapConversion: buildingSMART's convention writes its attributes and the projected CRS's into
// the property sets ePset_MapConversion and ePset_ProjectedCRS of the site.
std::optional<Georeference> georeferenceOfPropertySets(ifc::StepFile const& file)
{
    ifc::Entity const* const conversion = namedSet(file, "ePset_MapConversion");
    if (conversion == nullptr) {
        return std::nullopt;
    }
    Georeference g;
    g.fromPropertySets = true;
    g.mapConversionId = conversion->id;
    forEachSingleValue(file, *conversion, [&](std::string const& name, ifc::Entity const& property) {
        // Absent for a nominal value that is not a number; the field then keeps what it had, as it
        // does when the property is missing.
        std::optional<double> const value = numberAt(file, property, 2);
        // Pairs each property name with the field it fills. No match ends the search, so if a name
        // occurs twice in the set, the last numeric value stays.
        for (auto const& [key, into] : {std::pair{"Eastings", &g.eastings}, std::pair{"Northings", &g.northings},
                                        std::pair{"OrthogonalHeight", &g.orthogonalHeight},
                                        std::pair{"XAxisAbscissa", &g.xAxisAbscissa},
                                        std::pair{"XAxisOrdinate", &g.xAxisOrdinate}, std::pair{"Scale", &g.scale}}) {
            if (value && sameLetters(name, key)) {
                *into = *value;
            }
        }
    });
    // Optional: a conversion set alone still gives a georeference, with the fields of the
    // reference system left at their defaults.
    if (ifc::Entity const* const crs = namedSet(file, "ePset_ProjectedCRS")) {
        g.crsId = crs->id;
        forEachSingleValue(file, *crs, [&](std::string const& name, ifc::Entity const& property) {
            for (auto const& [key, into] :
                 {std::pair{"Name", &g.crsName}, std::pair{"Description", &g.crsDescription},
                  std::pair{"GeodeticDatum", &g.geodeticDatum}, std::pair{"VerticalDatum", &g.verticalDatum},
                  std::pair{"MapProjection", &g.mapProjection}, std::pair{"MapZone", &g.mapZone},
                  std::pair{"MapUnit", &g.mapUnit}}) {
                // MapUnit is taken here as the text of the property, whereas readGeoreference
                // builds it from a unit entity.
                if (sameLetters(name, key)) {
                    *into = attributeText(file, property, 2);
                }
            }
        });
    }
    return g;
}

} // namespace

std::optional<Georeference> readGeoreference(ifc::StepFile const& file)
{
    std::optional<std::uint32_t> const plain = file.typeNumber("IFCMAPCONVERSION");
    std::optional<std::uint32_t> const scaled = file.typeNumber("IFCMAPCONVERSIONSCALED");
    for (ifc::Entity const& entity : file.entities) {
        // Five parameters reach as far as the orthogonal height, so the reference to the
        // coordinate system at index 1 can be read directly below. A conversion with fewer is
        // skipped, and a later one may still be used.
        if (entity.complex || (entity.type != plain && entity.type != scaled) || entity.parameterCount < 5) {
            continue;
        }
        Georeference g;
        g.mapConversionId = entity.id;
        g.eastings = numberAt(file, entity, 2).value_or(0.0);
        g.northings = numberAt(file, entity, 3).value_or(0.0);
        g.orthogonalHeight = numberAt(file, entity, 4).value_or(0.0);
        // The defaults mean no rotation and no scaling: with both axis attributes omitted the x
        // axis has the direction (1, 0), an angle of 0, and lengths are multiplied by 1.
        g.xAxisAbscissa = numberAt(file, entity, 5).value_or(1.0);
        g.xAxisOrdinate = numberAt(file, entity, 6).value_or(0.0);
        g.scale = numberAt(file, entity, 7).value_or(1.0);
        // A target that is missing or of another type only leaves the fields of the reference
        // system unset; the conversion itself is still returned.
        if (ifc::Entity const* crs = file.resolve(file.parameters(entity)[1]);
            crs != nullptr && !crs->complex && file.typeName(*crs) == "IFCPROJECTEDCRS") {
            g.crsId = crs->id;
            g.crsName = attributeText(file, *crs, 0);
            g.crsDescription = attributeText(file, *crs, 1);
            g.geodeticDatum = attributeText(file, *crs, 2);
            g.verticalDatum = attributeText(file, *crs, 3);
            g.mapProjection = attributeText(file, *crs, 4);
            g.mapZone = attributeText(file, *crs, 5);
            // The unit is a reference and is read straight from the parameters, so its index needs
            // its own check.
            if (crs->parameterCount > 6) {
                if (ifc::Entity const* unit = file.resolve(file.parameters(*crs)[6]); unit && !unit->complex) {
                    g.mapUnit = unitName(file, *unit);
                }
            }
        }
        // The first usable conversion in file order wins; later ones are not looked at.
        return g;
    }
    // Reached whenever no usable conversion entity was found, whatever schema the file declares.
    return georeferenceOfPropertySets(file);
}

} // namespace zet::scene
