/*
 * Builds the text of a diagnostic from its parts, leaving out the line or entity whose number is
 * 0.
 */
#include "Ifc/Model/TessellatedModel.h"

namespace zet::ifc {

std::string Diagnostic::toString() const
{
    std::string text;
    if (line != 0) {
        text = "line " + std::to_string(line);
    }
    if (entityId != 0) {
        text += (text.empty() ? "entity #" : ", entity #") + std::to_string(entityId);
    }
    return text.empty() ? message : text + ": " + message;
}

} // namespace zet::ifc
