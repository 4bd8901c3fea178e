#include "Ifc/Model/SurfaceStylesPrivate.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zet::ifc {

namespace {

/// A normalised ratio in [0, 1]; values outside are clamped and reported.
std::optional<double> ratio(ExtractContext const& context, Entity const& owner, std::size_t i, char const* what)
{
    if (context.isUnset(owner, i)) {
        return std::nullopt;
    }
    auto const value = context.number(*context.attribute(owner, i));
    if (!value || std::isnan(*value)) {
        context.report(owner, std::string(what) + " is not a number: ignored");
        return std::nullopt;
    }
    if (*value < 0 || *value > 1) {
        context.report(owner, std::string(what) + " " + std::to_string(*value) + " lies outside [0, 1]: clamped");
    }
    return std::clamp(*value, 0.0, 1.0);
}

} // namespace

SurfaceStyles::SurfaceStyles(ExtractContext const& context, std::vector<SurfaceStyle>& styles)
    : context_(context), styles_(styles)
{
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
        if (auto const style = firstSurfaceStyle(styled, context.list(styled, 1), 0)) {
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

std::optional<std::uint32_t> SurfaceStyles::firstSurfaceStyle(Entity const& owner, std::span<Value const> styles,
                                                              int depth)
{
    IfcTypes const& t = context_.types;
    for (Value const& element : styles) {
        // Curve, fill-area and text styles are of no use for surfaces and are passed over.
        Entity const* const style = context_.file.resolve(element);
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
    if (auto const it = styleIndices_.find(key); it != styleIndices_.end()) {
        return it->second;
    }
    IfcTypes const& t = context_.types;
    // IfcSurfaceStyle(Name, Side, Styles)
    SurfaceStyle result;
    result.entityId = style.id;
    result.name = context_.text(style, 0);
    for (Value const& element : context_.list(style, 2)) {
        Entity const* const shading = context_.file.resolve(element);
        if (shading == nullptr ||
            (shading->type != t.surfaceStyleShading && shading->type != t.surfaceStyleRendering)) {
            continue;
        }
        // IfcSurfaceStyleShading(SurfaceColour, Transparency); IfcSurfaceStyleRendering adds its fields after these.
        if (Entity const* const colour = context_.referenced(*shading, 0, {t.colourRgb}, "SurfaceColour", false)) {
            // IfcColourRgb(Name, Red, Green, Blue)
            auto const red = ratio(context_, *colour, 1, "Red");
            auto const green = ratio(context_, *colour, 2, "Green");
            auto const blue = ratio(context_, *colour, 3, "Blue");
            if (red && green && blue) {
                result.surfaceColour = Colour{*red, *green, *blue};
            } else {
                context_.report(*colour, "the colour lacks a component: ignored");
            }
        }
        result.transparency = ratio(context_, *shading, 1, "Transparency");
        break;
    }
    auto const index = static_cast<std::uint32_t>(styles_.size());
    styles_.push_back(std::move(result));
    styleIndices_.emplace(key, index);
    return index;
}

} // namespace zet::ifc
