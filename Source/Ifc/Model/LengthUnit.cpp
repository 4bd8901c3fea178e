#include "Ifc/Model/LengthUnitPrivate.h"
#include "Ifc/Step/StepString.h"

#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace zet::ifc {

namespace {

constexpr int maxUnitDepth = 8;

std::optional<double> prefixFactor(std::string_view prefix)
{
    static constexpr std::array<std::pair<std::string_view, double>, 16> prefixes{{
        {"EXA", 1e18},
        {"PETA", 1e15},
        {"TERA", 1e12},
        {"GIGA", 1e9},
        {"MEGA", 1e6},
        {"KILO", 1e3},
        {"HECTO", 1e2},
        {"DECA", 1e1},
        {"DECI", 1e-1},
        {"CENTI", 1e-2},
        {"MILLI", 1e-3},
        {"MICRO", 1e-6},
        {"NANO", 1e-9},
        {"PICO", 1e-12},
        {"FEMTO", 1e-15},
        {"ATTO", 1e-18},
    }};
    for (auto const& [name, factor] : prefixes) {
        if (name == prefix) {
            return factor;
        }
    }
    return std::nullopt;
}

/// The length in metres of an IfcSIUnit or IfcConversionBasedUnit; nothing (reported) when it cannot be read.
std::optional<LengthUnit> unitLength(ExtractContext const& context, Entity const& unit, int depth)
{
    IfcTypes const& t = context.types;
    if (unit.type == t.siUnit) {
        // IfcSIUnit(Dimensions, UnitType, Prefix, Name)
        double factor = 1.0;
        std::string name;
        if (!context.isUnset(unit, 2)) {
            auto const prefix = context.enumeration(unit, 2);
            auto const f = prefixFactor(prefix);
            if (!f) {
                context.report(unit, "unknown SI prefix ." + shortenedText(prefix) + ".: ignored");
            } else {
                factor = *f;
                name = prefix;
            }
        }
        auto const base = context.enumeration(unit, 3);
        if (base != "METRE") {
            context.report(unit,
                           "a length unit named ." + shortenedText(base) + ". instead of .METRE.: read as metres");
        }
        return LengthUnit{factor, name + "METRE"};
    }
    if (unit.type == t.conversionBasedUnit || unit.type == t.conversionBasedUnitWithOffset) {
        // IfcConversionBasedUnit(Dimensions, UnitType, Name, ConversionFactor)
        if (depth >= maxUnitDepth) {
            context.report(unit, "conversion-based units nested deeper than " + std::to_string(maxUnitDepth));
            return std::nullopt;
        }
        Entity const* const measure =
            context.referenced(unit, 3, {t.measureWithUnit}, "ConversionFactor of IfcConversionBasedUnit", false);
        if (measure == nullptr) {
            return std::nullopt;
        }
        // IfcMeasureWithUnit(ValueComponent, UnitComponent)
        Value const* const valueComponent = context.attribute(*measure, 0);
        auto const value = valueComponent == nullptr ? std::nullopt : context.number(*valueComponent);
        if (!value) {
            context.report(*measure, "ValueComponent of IfcMeasureWithUnit is not a number");
            return std::nullopt;
        }
        Entity const* const inner =
            context.referenced(*measure, 1, {t.siUnit, t.conversionBasedUnit, t.conversionBasedUnitWithOffset},
                               "UnitComponent of IfcMeasureWithUnit", false);
        if (inner == nullptr) {
            return std::nullopt;
        }
        auto const innerLength = unitLength(context, *inner, depth + 1);
        if (!innerLength) {
            return std::nullopt;
        }
        return LengthUnit{*value * innerLength->metres, context.text(unit, 2)};
    }
    context.report(unit, "a length unit of type " + context.shownTypeName(unit) + " cannot be read");
    return std::nullopt;
}

} // namespace

LengthUnit projectLengthUnit(ExtractContext const& context)
{
    IfcTypes const& t = context.types;
    Entity const* project = nullptr;
    for (Entity const& e : context.file.entities) {
        if (e.type == t.project) {
            project = &e;
            break;
        }
        if (e.type == t.projectLibrary && project == nullptr) {
            project = &e;
        }
    }
    if (project == nullptr) {
        context.report("the file has no IfcProject: lengths are read as metres");
        return {};
    }
    // IfcContext(GlobalId, OwnerHistory, Name, Description, ObjectType, LongName, Phase, RepresentationContexts,
    // UnitsInContext)
    Entity const* const assignment =
        context.referenced(*project, 8, {t.unitAssignment}, "UnitsInContext of IfcProject", true);
    if (assignment == nullptr) {
        context.report(*project, "the project states no units: lengths are read as metres");
        return {};
    }
    for (Value const& element : context.list(*assignment, 0)) {
        Entity const* const unit = context.file.resolve(element);
        if (unit == nullptr || context.enumeration(*unit, 1) != "LENGTHUNIT") {
            continue;
        }
        auto const length = unitLength(context, *unit, 0);
        if (!length) {
            break;
        }
        if (!std::isfinite(length->metres) || length->metres <= 0) {
            context.report(*unit, "the length unit is not a positive length (" + std::to_string(length->metres) +
                                      " m): lengths are read as metres");
            return {};
        }
        return *length;
    }
    context.report(*assignment, "no usable LENGTHUNIT in the project's units: lengths are read as metres");
    return {};
}

} // namespace zet::ifc
