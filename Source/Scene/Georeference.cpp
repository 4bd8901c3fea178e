#include "Scene/SceneReadersPrivate.h"

namespace zet::scene {

namespace {

// A number attribute (a real, or an integer where a writer put one); absent otherwise.
std::optional<double> numberAt(ifc::StepFile const& file, ifc::Entity const& entity, std::size_t index)
{
    if (index >= entity.parameterCount) {
        return std::nullopt;
    }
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

} // namespace

std::optional<Georeference> readGeoreference(ifc::StepFile const& file)
{
    std::optional<std::uint32_t> const plain = file.typeNumber("IFCMAPCONVERSION");
    std::optional<std::uint32_t> const scaled = file.typeNumber("IFCMAPCONVERSIONSCALED");
    for (ifc::Entity const& entity : file.entities) {
        if (entity.complex || (entity.type != plain && entity.type != scaled) || entity.parameterCount < 5) {
            continue;
        }
        Georeference g;
        g.mapConversionId = entity.id;
        g.eastings = numberAt(file, entity, 2).value_or(0.0);
        g.northings = numberAt(file, entity, 3).value_or(0.0);
        g.orthogonalHeight = numberAt(file, entity, 4).value_or(0.0);
        g.xAxisAbscissa = numberAt(file, entity, 5).value_or(1.0);
        g.xAxisOrdinate = numberAt(file, entity, 6).value_or(0.0);
        g.scale = numberAt(file, entity, 7).value_or(1.0);
        if (ifc::Entity const* crs = file.resolve(file.parameters(entity)[1]);
            crs != nullptr && !crs->complex && file.typeName(*crs) == "IFCPROJECTEDCRS") {
            g.crsId = crs->id;
            g.crsName = attributeText(file, *crs, 0);
            g.crsDescription = attributeText(file, *crs, 1);
            g.geodeticDatum = attributeText(file, *crs, 2);
            g.verticalDatum = attributeText(file, *crs, 3);
            g.mapProjection = attributeText(file, *crs, 4);
            g.mapZone = attributeText(file, *crs, 5);
            if (crs->parameterCount > 6) {
                if (ifc::Entity const* unit = file.resolve(file.parameters(*crs)[6]); unit && !unit->complex) {
                    g.mapUnit = unitName(file, *unit);
                }
            }
        }
        return g;
    }
    return std::nullopt;
}

} // namespace zet::scene
