#pragma once

#include "Ifc/Geometry/MeshPrivate.h"
#include "Ifc/Step/StepFile.h"

#include <cstddef>
#include <string>

namespace zet::ifc::geometry {

/// What mendShell changed, in one shell or summed over several.
struct MendReport {
    std::size_t welded = 0; ///< points merged into a point nearer than the precision
    std::size_t split = 0;  ///< edges split at a point that lies on them (a T-junction)
    std::size_t dropped = 0; ///< faces that welding left without area, removed
    std::size_t shells = 0;  ///< shells that mending closed (0 for a report of mendShell itself)
    /// "3 points welded, 2 edges split at T-junctions" and the like, with "in 2 shells" when more than one.
    [[nodiscard]] std::string describe() const;
    /// Adds the counts of `other`.
    MendReport& operator+=(MendReport const& other);
};

/// Mends a mesh whose faces nearly close: merges points closer than `precision` (a grid of that cell size finds
/// them; each joins the first of its cluster), drops the repeats and faces that leaves without three points, then
/// splits every edge used in one direction only at the points of other such edges that lie on it within `precision`,
/// so that both sides of a T-junction use the same points. Mesh::normals, when kept, follow their corners. Does
/// nothing for a precision that is not positive and finite.
MendReport mendShell(Mesh& mesh, double precision);

class GeometryReader;

/// Ends the reading of a shell's faces into `mesh`, `closed` when its edges were found to pair up: for a `solid`
/// that is not, mends it (mendShell, within the reader's precision; told to the reader when that closes it, which
/// reports it once per product, GeometryReader::noteMended); then closed as its edges say (never for a surface),
/// turned to enclose a positive volume when closed, reported on `shell` as drawn open when a solid is not.
void finishShell(Mesh& mesh, bool solid, bool closed, GeometryReader& reader, Entity const& shell);

} // namespace zet::ifc::geometry
