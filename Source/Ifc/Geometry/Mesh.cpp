/*
 * Moves, joins and measures polygon meshes, and converts them to and from the face-set records of
 * the model. A mesh is held in nested lists: faceStarts gives the loops of a face, loopStarts the
 * corners of a loop, and indices the point of each corner. Both start lists have one entry more
 * than they have ranges, and normals, when present, run parallel to indices. append and transform
 * keep these lists in step and turn loops round under a mirroring transform, which signedVolume
 * depends on for its sign. Mesh indices count from 0 and record indices from 1, so appendRecords
 * adds one and meshOf takes it off.
 */
#include "Ifc/Geometry/MeshPrivate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace zet::ifc::geometry {

// The result has unit length, or is zero when the normal is zero or the transform flattens it;
// hasNormals reads a zero as no normal. Example: stretching x by 2 gives the cofactors (1, 0, 0),
// (0, 2, 0) and (0, 0, 2), so a normal along (1, 1, 0) turns to (1, 2, 0), still square to the
// stretched plane.
Vector3 transformNormal(Vector3 const& n, Transform const& m)
{
    // The cofactors of the linear part map normals (its inverse transposed, times the determinant, whose sign
    // is taken out so that a normal keeps facing out of a mirrored solid).
    Vector3 const x{m[0], m[1], m[2]};
    Vector3 const y{m[3], m[4], m[5]};
    Vector3 const z{m[6], m[7], m[8]};
    auto const crossOf = [](Vector3 const& a, Vector3 const& b) {
        return Vector3{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    Vector3 const yz = crossOf(y, z);
    Vector3 const zx = crossOf(z, x);
    Vector3 const xy = crossOf(x, y);
    Vector3 r{yz[0] * n[0] + zx[0] * n[1] + xy[0] * n[2], yz[1] * n[0] + zx[1] * n[1] + xy[1] * n[2],
              yz[2] * n[0] + zx[2] * n[1] + xy[2] * n[2]};
    // A negative determinant makes the length negative, so the division also flips the vector.
    // Mirroring x leaves (1, 0, 0) unchanged under the cofactors, and the flip gives (-1, 0, 0),
    // the outward side of the mirrored solid.
    double const length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]) * (determinant(m) < 0 ? -1.0 : 1.0);
    return length != 0 && std::isfinite(length) ? Vector3{r[0] / length, r[1] / length, r[2] / length}
                                                : Vector3{0, 0, 0};
}

void Mesh::append(Mesh const& other, Transform const& m)
{
    // The three offsets must be taken before anything is added, as they are what the other mesh's
    // point, corner and loop numbers are shifted by.
    auto const base = static_cast<std::uint32_t>(points.size());
    auto const indexBase = static_cast<std::uint32_t>(indices.size());
    auto const loopBase = static_cast<std::uint32_t>(loopStarts.size() - 1);
    points.reserve(points.size() + other.points.size());
    for (Vector3 const& p : other.points) {
        points.push_back(transformPoint(p, m));
    }
    std::size_t const firstNewLoop = loopStarts.size() - 1;
    bool const withNormals = !other.normals.empty() || !normals.empty();
    if (withNormals) {
        // Corners already here get zero normals when only the other mesh has some, so that normals
        // stays parallel to indices. This has to come before the new indices are added, since it
        // fills up to their present count.
        normals.resize(indices.size(), Vector3{0, 0, 0});
    }
    for (std::uint32_t i : other.indices) {
        indices.push_back(i + base);
    }
    if (withNormals) {
        if (other.normals.size() == other.indices.size()) {
            for (Vector3 const& n : other.normals) {
                normals.push_back(transformNormal(n, m));
            }
        } else {
            // The other mesh has no normal per corner: its corners, already in indices, are filled
            // with zeros instead.
            normals.resize(indices.size(), Vector3{0, 0, 0});
        }
    }
    // Starts at 1 because the last entry here already marks where the first new loop begins.
    // Joining {0, 3, 6} to {0, 4} shifts by 4 and gives {0, 4, 7, 10}.
    for (std::size_t k = 1; k < other.loopStarts.size(); ++k) {
        loopStarts.push_back(other.loopStarts[k] + indexBase);
    }
    for (std::size_t f = 1; f < other.faceStarts.size(); ++f) {
        faceStarts.push_back(other.faceStarts[f] + loopBase);
    }
    faceSmooth.insert(faceSmooth.end(), other.faceSmooth.begin(), other.faceSmooth.end());
    closed = closed && other.closed;
    // Mirroring turns the winding round, so the new loops are reversed to keep facing the way they
    // did; loops that were here before are left alone. The normals are reversed along with the
    // corners they belong to, their direction having been settled by transformNormal.
    if (determinant(m) < 0) {
        for (std::size_t k = firstNewLoop; k + 1 < loopStarts.size(); ++k) {
            std::reverse(indices.begin() + loopStarts[k], indices.begin() + loopStarts[k + 1]);
            if (withNormals) {
                std::reverse(normals.begin() + loopStarts[k], normals.begin() + loopStarts[k + 1]);
            }
        }
    }
}

void Mesh::transform(Transform const& m)
{
    for (Vector3& p : points) {
        p = transformPoint(p, m);
    }
    for (Vector3& n : normals) {
        n = transformNormal(n, m);
    }
    // As in append, but for every loop, since the whole mesh is mirrored.
    if (determinant(m) < 0) {
        for (std::size_t k = 0; k + 1 < loopStarts.size(); ++k) {
            std::reverse(indices.begin() + loopStarts[k], indices.begin() + loopStarts[k + 1]);
            if (normals.size() == indices.size()) {
                std::reverse(normals.begin() + loopStarts[k], normals.begin() + loopStarts[k + 1]);
            }
        }
    }
}

// Adds up the signed tetrahedra from the origin to each triangle of a fan over each loop. The
// result is positive when faces wind counter-clockwise seen from outside, and a hole wound against
// its outer loop subtracts itself. For the tetrahedron of the origin and the three unit points,
// the slanted face adds 1 and the faces through the origin add 0, giving 1/6. Only for a closed
// mesh is the result independent of where the origin lies.
double signedVolume(Mesh const& mesh)
{
    double volume = 0;
    for (std::size_t k = 0; k + 1 < mesh.loopStarts.size(); ++k) {
        std::uint32_t const begin = mesh.loopStarts[k];
        std::uint32_t const end = mesh.loopStarts[k + 1];
        // Also keeps an empty loop from reading a corner that is not its own.
        if (end - begin < 3) {
            continue;
        }
        Vector3 const& a = mesh.points[mesh.indices[begin]];
        for (std::uint32_t i = begin + 1; i + 1 < end; ++i) {
            Vector3 const& b = mesh.points[mesh.indices[i]];
            Vector3 const& c = mesh.points[mesh.indices[i + 1]];
            volume += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                      a[2] * (b[0] * c[1] - b[1] * c[0]);
        }
    }
    return volume / 6.0;
}

namespace {

// True when `loop` has three distinct points at least: every face a reader gives has, whatever the numbers were.
bool spansArea(Mesh const& mesh, std::span<std::uint32_t const> loop)
{
    if (loop.size() < 3) {
        return false;
    }
    // Points are compared by exact coordinates, not by index, so copies of a point count once: a
    // loop A, A, B, A fails. Three distinct points on one line pass.
    Vector3 const& a = mesh.points[loop[0]];
    auto const b = std::find_if(loop.begin(), loop.end(), [&](std::uint32_t p) { return mesh.points[p] != a; });
    return b != loop.end() && std::any_of(b, loop.end(), [&](std::uint32_t p) {
               return mesh.points[p] != a && mesh.points[p] != mesh.points[*b];
           });
}

// True when face f of `mesh` is a triangle carrying its surface's normals.
bool hasNormals(Mesh const& mesh, std::size_t f)
{
    // The sizes are compared first, as normals may be read by corner number only when there is one
    // per corner.
    if (mesh.normals.size() != mesh.indices.size() || mesh.loopCount(f) != 1 || mesh.loop(f, 0).size() != 3) {
        return false;
    }
    std::uint32_t const begin = mesh.loopStarts[mesh.faceStarts[f]];
    for (std::uint32_t i = begin; i < begin + 3; ++i) {
        Vector3 const& n = mesh.normals[i];
        // One zero normal, as append fills in or transformNormal returns on failure, is enough to
        // send the whole triangle to the polygonal records.
        if (n[0] == 0 && n[1] == 0 && n[2] == 0) {
            return false;
        }
    }
    return true;
}

// The triangles with normals as one triangulated record: a row per distinct pair of point and normal.
std::optional<FaceSetGeometry> trianglesWithNormals(Mesh const& mesh, std::uint64_t entityId,
                                                    std::string_view sourceType)
{
    FaceSetGeometry record;
    record.kind = GeometryKind::triangulatedFaceSet;
    record.entityId = entityId;
    record.closed = mesh.closed;
    record.smooth = true;
    record.sourceType = std::string(sourceType);
    // Rows by point: the first row of each point, and per row the next of the same point (a point has one row on a
    // smooth surface, a few where faces meet at an angle).
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> firstRow(mesh.points.size(), none);
    std::vector<std::uint32_t> nextRow;
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        // Faces without normals are not lost here: appendRecords has put them in the polygonal
        // records by the same test.
        if (!hasNormals(mesh, f) || !spansArea(mesh, mesh.loop(f, 0))) {
            continue;
        }
        std::uint32_t const begin = mesh.loopStarts[mesh.faceStarts[f]];
        std::array<std::uint64_t, 3> triangle{};
        for (std::uint32_t k = 0; k < 3; ++k) {
            std::uint32_t const p = mesh.indices[begin + k];
            Vector3 const& n = mesh.normals[begin + k];
            // Walks the rows already made for this point, newest first, for one with exactly this
            // normal. A cube corner shared by three flat faces ends with three rows, one per
            // direction, while a point on a smooth surface is found at once.
            std::uint32_t r = firstRow[p];
            while (r != none && record.normals[r] != n) {
                r = nextRow[r];
            }
            if (r == none) {
                // coordinates, normals and nextRow grow together, so r numbers the same row in all
                // three. The new row points to the former first row and takes its place at the
                // head of the chain.
                r = static_cast<std::uint32_t>(record.coordinates.size());
                record.coordinates.push_back(mesh.points[p]);
                record.normals.push_back(n);
                nextRow.push_back(firstRow[p]);
                firstRow[p] = r;
            }
            triangle[k] = std::uint64_t{r} + 1;
        }
        record.triangles.push_back(triangle);
    }
    if (record.triangles.empty()) {
        return std::nullopt;
    }
    return record;
}

} // namespace

// Gives up to three records in a fixed order: flat polygons, smooth polygons, then triangles with
// normals. Returns their positions in `geometries`; the list is empty when no face spans an area.
std::vector<std::uint32_t> appendRecords(Mesh const& mesh, std::uint64_t entityId, std::string_view sourceType,
                                         std::vector<FaceSetGeometry>& geometries)
{
    std::vector<std::uint32_t> appended;
    constexpr std::uint32_t unset = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> row(mesh.points.size(), unset);
    bool const withNormals = mesh.normals.size() == mesh.indices.size() && !mesh.normals.empty();
    // A record has a single smooth flag, so flat and smooth faces are gathered in separate passes,
    // each with its own point numbering.
    for (std::uint8_t const smooth : {std::uint8_t{0}, std::uint8_t{1}}) {
        auto const keptFace = [&](std::size_t f) {
            return mesh.faceSmooth[f] == smooth && !(withNormals && hasNormals(mesh, f)) &&
                   spansArea(mesh, mesh.loop(f, 0));
        };
        // The outer loop was tested by keptFace. A hole that has collapsed is dropped by itself
        // and the face stays.
        auto const keptLoop = [&](std::size_t f, std::size_t k) { return k == 0 || spansArea(mesh, mesh.loop(f, k)); };
        // Counted first, so that every list is allocated once at its size: a model may hold millions of records.
        std::size_t points = 0;
        std::size_t corners = 0;
        std::size_t loops = 0;
        std::size_t faces = 0;
        std::fill(row.begin(), row.end(), unset);
        for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
            if (!keptFace(f)) {
                continue;
            }
            ++faces;
            for (std::size_t k = 0; k < mesh.loopCount(f); ++k) {
                if (!keptLoop(f, k)) {
                    continue;
                }
                ++loops;
                corners += mesh.loop(f, k).size();
                for (std::uint32_t const p : mesh.loop(f, k)) {
                    // In this pass row only marks points as seen, so that a shared one counts
                    // once: two triangles with a common edge have 6 corners but 4 points.
                    points += row[p] == unset ? 1 : 0;
                    row[p] = 0;
                }
            }
        }
        if (faces == 0) {
            continue;
        }
        FaceSetGeometry record;
        record.kind = GeometryKind::polygonalFaceSet;
        record.entityId = entityId;
        record.closed = mesh.closed;
        record.smooth = smooth != 0;
        record.sourceType = std::string(sourceType);
        record.coordinates.reserve(points);
        record.faces.indices.reserve(corners);
        // One more than the number of loops, for the leading 0; the same holds for faceStarts.
        record.faces.loopStarts.reserve(loops + 1);
        record.faces.faceStarts.reserve(faces + 1);
        record.faces.faceIds.reserve(faces);
        // Clears the marks of the counting pass, which the next pass would take for row numbers.
        // Both passes must keep the same faces and loops for the reserved sizes to fit.
        std::fill(row.begin(), row.end(), unset);
        for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
            if (!keptFace(f)) {
                continue;
            }
            for (std::size_t k = 0; k < mesh.loopCount(f); ++k) {
                if (!keptLoop(f, k)) {
                    continue;
                }
                for (std::uint32_t const p : mesh.loop(f, k)) {
                    // Rows are given in order of first use, so points that no kept face uses stay
                    // out of the record.
                    if (row[p] == unset) {
                        row[p] = static_cast<std::uint32_t>(record.coordinates.size());
                        record.coordinates.push_back(mesh.points[p]);
                    }
                    record.faces.indices.push_back(std::uint64_t{row[p]} + 1);
                }
                record.faces.loopStarts.push_back(record.faces.indices.size());
            }
            // Written after the loops of the face, so it holds the loop count so far, which is
            // where the next face starts.
            record.faces.faceStarts.push_back(record.faces.loopStarts.size() - 1);
            record.faces.faceIds.push_back(entityId);
        }
        appended.push_back(static_cast<std::uint32_t>(geometries.size()));
        geometries.push_back(std::move(record));
    }
    if (withNormals) {
        // These triangles were skipped in both passes above, whatever their smooth flag, and their
        // record is always smooth.
        if (std::optional<FaceSetGeometry> record = trianglesWithNormals(mesh, entityId, sourceType)) {
            appended.push_back(static_cast<std::uint32_t>(geometries.size()));
            geometries.push_back(std::move(*record));
        }
    }
    return appended;
}

// The way back from a record, for either kind. The record's normals are not carried over, only its
// smooth flag, given to each face. A record that does not say whether it is closed is taken as
// open.
Mesh meshOf(FaceSetGeometry const& record)
{
    Mesh mesh;
    mesh.closed = record.closed.value_or(false);
    mesh.points.reserve(record.pointCount());
    for (std::size_t p = 0; p < record.pointCount(); ++p) {
        // With a pnIndex, points are named through it, counting from 1: for {3, 1}, point 0 is
        // coordinates[2] and point 1 is coordinates[0]. Without one, they are the coordinates in
        // order.
        mesh.points.push_back(record.pnIndex.empty() ? record.coordinates[p]
                                                     : record.coordinates[record.pnIndex[p] - 1]);
    }
    bool const smooth = record.smooth;
    if (record.kind == GeometryKind::triangulatedFaceSet) {
        // Record indices must be 1 or more, as taking one off 0 would wrap round to a huge number.
        for (auto const& t : record.triangles) {
            mesh.addFace({static_cast<std::uint32_t>(t[0] - 1), static_cast<std::uint32_t>(t[1] - 1),
                          static_cast<std::uint32_t>(t[2] - 1)},
                         smooth);
        }
        return mesh;
    }
    std::vector<std::uint32_t> loop;
    for (std::size_t f = 0; f < record.faces.faceCount(); ++f) {
        // Opens the face that the loops below are added to, the outer one first and then the
        // holes, in the record's order.
        mesh.beginFace(smooth);
        for (std::size_t k = 0; k < record.faces.loopCount(f); ++k) {
            loop.clear();
            for (std::uint64_t const p : record.faces.loop(f, k)) {
                loop.push_back(static_cast<std::uint32_t>(p - 1));
            }
            mesh.addLoop(loop);
        }
    }
    return mesh;
}

} // namespace zet::ifc::geometry
