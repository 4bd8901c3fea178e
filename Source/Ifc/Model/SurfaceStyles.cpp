/*
 * Finds the surface style of each styled item and reads each style once into a list that the
 * caller owns. The constructor scans the whole file: for each styled item it takes the first
 * surface style, directly or one assignment deep, and records the style's index under the item's
 * position. After that styleOf() is a mere lookup, while firstSurfaceStyle() may still append
 * styles met through other owners. The indices handed out hold only as long as nobody removes or
 * reorders entries of the list.
 */
#include "Ifc/Model/SurfaceStylesPrivate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

namespace zet::ifc {

namespace {

/// A normalised ratio in [0, 1]; values outside are clamped and reported.
std::optional<double> ratio(ExtractContext const& context, Entity const& owner, std::size_t i, char const* what)
{
    if (context.isUnset(owner, i)) {
        return std::nullopt;
    }
    // The attribute is dereferenced untested, which relies on the isUnset() check above having
    // turned away an absent one.
    auto const value = context.number(*context.attribute(owner, i));
    // NaN has to go here: it compares false with both bounds, so it would pass the range test
    // below unreported.
    if (!value || std::isnan(*value)) {
        context.report(owner, std::string(what) + " is not a number: ignored");
        return std::nullopt;
    }
    // Out of range is reported but still used: 1.2 gives 1 and -0.5 gives 0.
    if (*value < 0 || *value > 1) {
        context.report(owner, std::string(what) + " " + std::to_string(*value) + " lies outside [0, 1]: clamped");
    }
    return std::clamp(*value, 0.0, 1.0);
}

} // namespace

SurfaceStyles::SurfaceStyles(ExtractContext const& context, std::vector<SurfaceStyle>& styles)
    : context_(context), styles_(styles)
{
    // Without the type in the file no entity can be a styled item, so the pass over all entities
    // is spared.
    if (context.types.styledItem == absentType) {
        return;
    }
    for (Entity const& styled : context.file.entities) {
        if (styled.type != context.types.styledItem) {
            continue;
        }
        Entity const* const item = context.referenced(styled, 0, {}, "Item of IfcStyledItem", true);
        if (item == nullptr || itemStyles_.contains(context.position(*item))) {
            // An item styled twice keeps the first style in file order.
            continue;
        }
        // An item is entered only when a surface style was found, so after a styled item with
        // curve styles alone a later one can still give the item its style.
        if (auto const style = firstSurfaceStyle(styled, context.list(styled, 1))) {
            itemStyles_.emplace(context.position(*item), *style);
        }
    }
}

std::optional<std::uint32_t> SurfaceStyles::styleOf(Entity const& item) const
{
    auto const it = itemStyles_.find(context_.position(item));
    if (it == itemStyles_.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<std::uint32_t> SurfaceStyles::firstSurfaceStyle(Entity const& owner, std::span<Value const> styles)
{
    return firstSurfaceStyle(owner, styles, 0);
}

// `depth` is 0 for the styles of the owner and 1 inside an assignment. An assignment met at depth
// 1 is passed over, so one that refers to itself cannot recurse without end.
std::optional<std::uint32_t> SurfaceStyles::firstSurfaceStyle(Entity const& owner, std::span<Value const> styles,
                                                              int depth)
{
    IfcTypes const& t = context_.types;
    for (Value const& element : styles) {
        // Curve, fill-area and text styles are of no use for surfaces and are passed over.
        Entity const* const style = context_.file.resolve(element);
        // Only a reference to a missing entity is reported, against the entity whose list holds
        // it; an element that is no reference is skipped silently.
        if (style == nullptr) {
            if (element.kind == ValueKind::reference) {
                context_.report(owner, "Styles refers to #" + std::to_string(element.reference()) +
                                           ", which the file does not hold");
            }
            continue;
        }
        if (style->type == t.surfaceStyle) {
            if (auto const index = surfaceStyle(*style)) {
                return index;
            }
        } else if (style->type == t.presentationStyleAssignment && depth == 0) {
            // IfcPresentationStyleAssignment(Styles)
            if (auto const index = firstSurfaceStyle(*style, context_.list(*style, 0), depth + 1)) {
                return index;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> SurfaceStyles::surfaceStyle(Entity const& style)
{
    auto const key = context_.position(style);
    // A style met again gives the index of its first reading, so items share one entry and its
    // faults are reported once.
    if (auto const it = styleIndices_.find(key); it != styleIndices_.end()) {
        return it->second;
    }
    IfcTypes const& t = context_.types;
    // IfcSurfaceStyle(Name, Side, Styles): a rendering says more than a shading, so it wins when both are there.
    SurfaceStyle result;
    result.entityId = style.id;
    result.name = context_.text(style, 0);
    Entity const* shading = nullptr;
    for (Value const& element : context_.list(style, 2)) {
        Entity const* const candidate = context_.file.resolve(element);
        // A shading is taken only while nothing is chosen, a rendering at once: of shading A,
        // shading B and rendering C, C is read; without C it is A.
        if (candidate != nullptr && (candidate->type == t.surfaceStyleRendering ||
                                     (candidate->type == t.surfaceStyleShading && shading == nullptr))) {
            shading = candidate;
        }
        if (shading != nullptr && shading->type == t.surfaceStyleRendering) {
            break;
        }
    }
    if (shading != nullptr) {
        readShading(*shading, result);
    }
    // The index is the size before the append: with 3 styles in the list the new one gets 3. A
    // style without any shading is stored too, with its id and name, and counts as found.
    auto const index = static_cast<std::uint32_t>(styles_.size());
    styles_.push_back(std::move(result));
    styleIndices_.emplace(key, index);
    return index;
}

std::optional<Colour> SurfaceStyles::colour(Entity const& colour) const
{
    // IfcColourRgb(Name, Red, Green, Blue)
    auto const red = ratio(context_, colour, 1, "Red");
    auto const green = ratio(context_, colour, 2, "Green");
    auto const blue = ratio(context_, colour, 3, "Blue");
    // All three components were read before this test, so each faulty one is reported; a single
    // missing one drops the whole colour.
    if (red && green && blue) {
        return Colour{*red, *green, *blue};
    }
    context_.report(colour, "the colour lacks a component: ignored");
    return std::nullopt;
}

void SurfaceStyles::readShading(Entity const& shading, SurfaceStyle& result) const
{
    IfcTypes const& t = context_.types;
    // IfcSurfaceStyleShading(SurfaceColour, Transparency); IFC2X3's shading ends after SurfaceColour and has the
    // Transparency on the rendering, at the same position.
    if (Entity const* const c = context_.referenced(shading, 0, {t.colourRgb}, "SurfaceColour", false)) {
        result.surfaceColour = colour(*c);
    }
    result.transparency = ratio(context_, shading, 1, "Transparency");
    // A plain shading ends here, and the fields of a rendering keep their defaults.
    if (shading.type != t.surfaceStyleRendering) {
        return;
    }
    // IfcSurfaceStyleRendering(SurfaceColour, Transparency, DiffuseColour, TransmissionColour,
    // DiffuseTransmissionColour, ReflectionColour, SpecularColour, SpecularHighlight, ReflectanceMethod), the same in
    // IFC2X3 and IFC4. IfcColourOrFactor: an IfcColourRgb or an IfcNormalisedRatioMeasure.
    auto const colourOrFactor = [&](std::size_t i, char const* what, std::optional<Colour>& asColour,
                                    std::optional<double>& asFactor) {
        if (context_.isUnset(shading, i)) {
            return;
        }
        // A reference is read as a colour, anything else as a factor, so at most one of the two is
        // set; a failed read leaves both empty.
        if (context_.attribute(shading, i)->kind == ValueKind::reference) {
            if (Entity const* const c = context_.referenced(shading, i, {t.colourRgb}, what, false)) {
                asColour = colour(*c);
            }
            return;
        }
        asFactor = ratio(context_, shading, i, what);
    };
    colourOrFactor(2, "DiffuseColour", result.diffuseColour, result.diffuseFactor);
    colourOrFactor(6, "SpecularColour", result.specularColour, result.specularFactor);
    // The kind is tested first because for a typed value size() serves below as an index into
    // typeNames, not as a length.
    if (Value const* const highlight = context_.attribute(shading, 7);
        highlight != nullptr && highlight->kind == ValueKind::typed) {
        // IfcSpecularHighlightSelect: IFCSPECULAREXPONENT(n) or IFCSPECULARROUGHNESS(r).
        std::string_view const kind = context_.file.typeNames[highlight->size()];
        auto const value = context_.number(*highlight);
        // NaN fails the comparisons and infinity the isfinite test. Unlike the ratios above, a
        // value out of range is dropped, not clamped: a roughness of 1.5 is reported and leaves
        // both fields empty.
        if (value && kind == "IFCSPECULAREXPONENT" && *value >= 0 && std::isfinite(*value)) {
            result.specularExponent = *value;
        } else if (value && kind == "IFCSPECULARROUGHNESS" && *value >= 0 && *value <= 1) {
            result.specularRoughness = *value;
        } else {
            context_.report(shading,
                            "SpecularHighlight is no exponent of 0 or more nor a roughness in [0, 1]: ignored");
        }
    }
    static constexpr std::array<std::pair<std::string_view, ReflectanceMethod>, 10> methods{{
        {"BLINN", ReflectanceMethod::blinn},
        {"FLAT", ReflectanceMethod::flat},
        {"GLASS", ReflectanceMethod::glass},
        {"MATT", ReflectanceMethod::matt},
        {"METAL", ReflectanceMethod::metal},
        {"MIRROR", ReflectanceMethod::mirror},
        {"PHONG", ReflectanceMethod::phong},
        {"PLASTIC", ReflectanceMethod::plastic},
        {"STRAUSS", ReflectanceMethod::strauss},
        {"PHYSICAL", ReflectanceMethod::physical},
    }};
    std::string_view const method = context_.enumeration(shading, 8);
    // A name not in the table, NOTDEFINED among them, leaves the reflectance at notDefined without
    // a report.
    for (auto const& [name, value] : methods) {
        if (method == name) {
            result.reflectance = value;
        }
    }
}

} // namespace zet::ifc
