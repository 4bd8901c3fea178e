/*
 * Turns the units a project assigns into two scale factors, metres per length unit and radians per
 * plane angle unit. Both public functions take the same path: projectUnits finds the unit
 * assignment, assignedUnit picks the element with the wanted UnitType, and unitSize works out its
 * factor, recursing through conversion-based units down to an SI unit. A factor leaves here only
 * when it is finite and positive; otherwise the caller gets metres or radians. The length path
 * asks for a missing project or assignment to be reported, the angle path does not.
 */
#include "Ifc/Model/LengthUnitPrivate.h"
#include "Ifc/Step/StepString.h"

#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace zet::ifc {

namespace {

// Bounds the recursion of unitSize, so that conversion-based units referring to each other in a
// loop end in a report rather than a stack overflow. Depth starts at 0: a chain of eight such
// units is read, a ninth is refused.
constexpr int maxUnitDepth = 8;

// The spelling must match exactly, in upper case and without the dots that the messages put around
// it.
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

/// A unit's size in its SI base unit and the name the file gives it.
struct UnitSize {
    // A value in this unit times the factor is the value in the base unit, e.g. 0.001 for
    // millimetres.
    double factor = 1.0;
    std::string name;
};

/// The size of an IfcSIUnit or IfcConversionBasedUnit in the SI unit named `base` (METRE, RADIAN) and the name the file
/// gives it; nothing (reported) when it cannot be read.
std::optional<UnitSize> unitSize(ExtractContext const& context, Entity const& unit, std::string_view base, int depth)
{
    IfcTypes const& t = context.types;
    if (unit.type == t.siUnit) {
        // IfcSIUnit(Dimensions, UnitType, Prefix, Name)
        double factor = 1.0;
        // Stays empty when there is no prefix or an unknown one, so that name and factor agree:
        // plain METRE with 1.0.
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
        auto const named = context.enumeration(unit, 3);
        // A wrong name is reported but not fatal, and the prefix still counts: MILLI with another
        // name is read as MILLIMETRE.
        if (named != base) {
            context.report(unit, "a unit named ." + shortenedText(named) + ". instead of ." + std::string(base) +
                                     ".: read as ." + std::string(base) + ".");
        }
        return UnitSize{factor, name + std::string(base)};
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
        // A missing attribute and one that is not a number end in the same report below.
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
        // The base is handed down unchanged, so the SI unit at the end of the chain is the one
        // compared with METRE or RADIAN.
        auto const innerSize = unitSize(context, *inner, base, depth + 1);
        if (!innerSize) {
            return std::nullopt;
        }
        // An inch stated as 25.4 MILLIMETRE gives 25.4 * 0.001 = 0.0254, and a foot of 12 such
        // inches 12 * 0.0254 = 0.3048. The name is that of the outermost unit. Zero, negative and
        // non-finite products pass through here; the callers reject them.
        return UnitSize{*value * innerSize->factor, context.text(unit, 2)};
    }
    context.report(unit, "a unit of type " + context.shownTypeName(unit) + " cannot be read");
    return std::nullopt;
}

/// IfcProject.UnitsInContext (or the IfcProjectLibrary's when there is no project); null when there is none, reported
/// when `report`.
Entity const* projectUnits(ExtractContext const& context, bool report)
{
    IfcTypes const& t = context.types;
    Entity const* project = nullptr;
    for (Entity const& e : context.file.entities) {
        if (e.type == t.project) {
            project = &e;
            break;
        }
        // The first library is only remembered and the search goes on, because an IfcProject later
        // in the file takes precedence over it.
        if (e.type == t.projectLibrary && project == nullptr) {
            project = &e;
        }
    }
    if (project == nullptr) {
        if (report) {
            context.report("the file has no IfcProject: lengths are read as metres");
        }
        return nullptr;
    }
    // IfcContext(GlobalId, OwnerHistory, Name, Description, ObjectType, LongName, Phase, RepresentationContexts,
    // UnitsInContext)
    if (!report && context.isUnset(*project, 8)) {
        // Only an unset attribute ends quietly here; one that is set still goes through the lookup
        // below, even when `report` is false.
        return nullptr;
    }
    Entity const* const assignment =
        context.referenced(*project, 8, {t.unitAssignment}, "UnitsInContext of IfcProject", true);
    if (assignment == nullptr && report) {
        context.report(*project, "the project states no units: lengths are read as metres");
    }
    return assignment;
}

/// The first element of the unit assignment whose UnitType is `unitType`, or null.
Entity const* assignedUnit(ExtractContext const& context, Entity const& assignment, std::string_view unitType)
{
    for (Value const& element : context.list(assignment, 0)) {
        Entity const* const unit = context.file.resolve(element);
        // UnitType is attribute 1 in both kinds of unit that unitSize reads. The first match is
        // final: when unitSize cannot read it, later elements of the same UnitType are not tried.
        if (unit != nullptr && context.enumeration(*unit, 1) == unitType) {
            return unit;
        }
    }
    return nullptr;
}

} // namespace

LengthUnit projectLengthUnit(ExtractContext const& context)
{
    Entity const* const assignment = projectUnits(context, true);
    if (assignment == nullptr) {
        return {};
    }
    if (Entity const* const unit = assignedUnit(context, *assignment, "LENGTHUNIT")) {
        auto const length = unitSize(context, *unit, "METRE", 0);
        // The finiteness test is needed besides the comparison, since NaN <= 0 is false and would
        // pass. A factor of 0 would shrink every length to nothing.
        if (length && (!std::isfinite(length->factor) || length->factor <= 0)) {
            context.report(*unit, "the length unit is not a positive length (" + std::to_string(length->factor) +
                                      " m): lengths are read as metres");
            return {};
        }
        if (length) {
            return LengthUnit{length->factor, length->name};
        }
    }
    // Reached when no element is a LENGTHUNIT and also when unitSize gave nothing, in which case
    // this adds the consequence to the more specific report.
    context.report(*assignment, "no usable LENGTHUNIT in the project's units: lengths are read as metres");
    return {};
}

double projectPlaneAngleUnit(ExtractContext const& context)
{
    // Radians when the file states none: the SI unit, and what IfcPlaneAngleMeasure is "usually measured in".
    Entity const* const assignment = projectUnits(context, false);
    // No assignment and an assignment without a PLANEANGLEUNIT are treated alike, without a
    // report.
    Entity const* const unit = assignment != nullptr ? assignedUnit(context, *assignment, "PLANEANGLEUNIT") : nullptr;
    if (unit == nullptr) {
        return 1.0;
    }
    // A degree stated as 0.0174533 RADIAN gives that factor, so an angle of 90 becomes about
    // 1.5708.
    auto const angle = unitSize(context, *unit, "RADIAN", 0);
    if (angle && std::isfinite(angle->factor) && angle->factor > 0) {
        return angle->factor;
    }
    // An empty result was already reported by unitSize, so only an unusable factor needs a message
    // of its own.
    if (angle) {
        context.report(*unit, "the plane angle unit is not a positive angle (" + std::to_string(angle->factor) +
                                  " rad): angles are read as radians");
    }
    return 1.0;
}

} // namespace zet::ifc
