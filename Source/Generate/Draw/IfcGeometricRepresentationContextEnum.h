#pragma once

#include "Generate/Draw/ZetDrawExport.h"

#include <cstdint>
#include <string>

namespace zet::generate::draw::resource::representation {

/// The IFC texts of geometric representation contexts: their identifiers and context types. The lookups
/// accept any value of the underlying integer (or any text) and never throw; the texts are static.
class ZETDRAW_EXPORT IfcGeometricRepresentationContextEnum {
public:
    /// Identifiers of the subcontexts of the model context.
    enum class ModelContextIdentifier : std::int32_t {
        Box = 0,       ///< "Box"
        Axis = 1,      ///< "Axis"
        FootPrint = 2, ///< "FootPrint"
        Profile = 3,   ///< "Profile"
        Body = 4,      ///< "Body", also the text of every value outside the enumeration
    };

    /// Identifiers of the subcontexts of the plan context.
    enum class PlanContextIdentifier : std::int32_t {
        Annotation = 0, ///< "Annotation", the text of every value
    };

    /// Identifiers of the subcontexts of the schema context.
    enum class SchemaContextIdentifier : std::int32_t {
        TopView = 0,  ///< "TopView"
        SideView = 1, ///< "SideView", also the text of every value outside the enumeration
    };

    /// Context types.
    enum class ContextType : std::int32_t {
        Model = 0,  ///< "Model", also the text of every value outside the enumeration
        Plan = 1,   ///< "Plan"
        Schema = 2, ///< "Schema"
    };

    /// The text of a model subcontext identifier; "Body" for values outside the enumeration.
    static char const* sContextIdentifier(ModelContextIdentifier identifier);
    /// The text of a plan subcontext identifier: always "Annotation".
    static char const* sContextIdentifier(PlanContextIdentifier identifier);
    /// The text of a schema subcontext identifier; "SideView" for every value but `TopView`.
    static char const* sContextIdentifier(SchemaContextIdentifier identifier);
    /// The text of a context type; "Model" for values outside the enumeration.
    static char const* sContextType(ContextType type);
    /// The context type of a text: `Plan` for exactly "Plan", `Schema` for exactly "Schema" (whole text,
    /// byte for byte, case-sensitive), `Model` for every other text.
    static ContextType contextType(std::string const& text);
};

} // namespace zet::generate::draw::resource::representation
