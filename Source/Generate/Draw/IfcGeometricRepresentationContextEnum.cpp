/*
 * Translates between context enumerators and their fixed texts, in both directions for context
 * types and only towards text for identifiers. The functions share no state.
 */
#include "Generate/Draw/IfcGeometricRepresentationContextEnum.h"

namespace zet::generate::draw::resource::representation {

// A host may pass any 32-bit value, so every lookup ends in the documented fallback text.

char const* IfcGeometricRepresentationContextEnum::sContextIdentifier(ModelContextIdentifier identifier)
{
    switch (identifier) {
    case ModelContextIdentifier::Box: return "Box";
    case ModelContextIdentifier::Axis: return "Axis";
    case ModelContextIdentifier::FootPrint: return "FootPrint";
    case ModelContextIdentifier::Profile: return "Profile";
    // Body has no case of its own and arrives here together with unlisted values, so a new
    // enumerator without a case would silently read "Body".
    default: return "Body";
    }
}

char const* IfcGeometricRepresentationContextEnum::sContextIdentifier(PlanContextIdentifier /*identifier*/)
{
    return "Annotation";
}

char const* IfcGeometricRepresentationContextEnum::sContextIdentifier(SchemaContextIdentifier identifier)
{
    return identifier == SchemaContextIdentifier::TopView ? "TopView" : "SideView";
}

char const* IfcGeometricRepresentationContextEnum::sContextType(ContextType type)
{
    switch (type) {
    case ContextType::Plan: return "Plan";
    case ContextType::Schema: return "Schema";
    default: return "Model";
    }
}

IfcGeometricRepresentationContextEnum::ContextType
IfcGeometricRepresentationContextEnum::contextType(std::string const& text)
{
    // Undoes sContextType for the three enumerators. A value outside them does not survive the
    // round trip: 7 becomes "Model", which comes back as Model, 0.
    if (text == "Plan") {
        return ContextType::Plan;
    }
    if (text == "Schema") {
        return ContextType::Schema;
    }
    // The text "Model" is not tested for, so it cannot be told apart from an unknown one such as
    // "plan".
    return ContextType::Model;
}

} // namespace zet::generate::draw::resource::representation
