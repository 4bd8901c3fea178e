#pragma once

#include <gtest/gtest.h>

#include "Ifc/Geometry/MeshPrivate.h"
#include "IfcFixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <utility>

namespace zet::ifc::test {

/// Segments per full turn that evenlyCut() gives every radius, so that drawn areas follow from formulas exactly.
inline constexpr std::uint64_t segmentsPerTurn = 64;

/// Extraction options that cut every circle into segmentsPerTurn pieces, whatever its radius.
inline ExtractOptions evenlyCut()
{
    ExtractOptions options;
    options.geometry.discretization = math::CurveDiscretization::fixed(segmentsPerTurn);
    return options;
}

/// Extraction options with the chord rule of a plain math::CurveDiscretization in the file's unit, finer than the
/// reader's default, for tests whose tolerances follow from that rule.
inline ExtractOptions finelyCut()
{
    ExtractOptions options;
    options.geometry.discretization = math::CurveDiscretization();
    return options;
}

/// The records of `items` of `model`, placed, as one mesh in file units: the faces of each record with its item's
/// transform applied, so that volumes and extents can be measured on the whole.
inline geometry::Mesh placedMesh(TessellatedModel const& model, std::span<GeometryItem const> items)
{
    geometry::Mesh all;
    all.closed = true;
    for (GeometryItem const& item : items) {
        all.append(geometry::meshOf(model.geometries[item.geometry]), item.transform);
    }
    return all;
}

/// The records of every item of every product of `model`, placed, as one mesh in file units.
inline geometry::Mesh placedMesh(TessellatedModel const& model)
{
    geometry::Mesh all;
    all.closed = true;
    for (Product const& product : model.products) {
        all.append(placedMesh(model, product.items));
    }
    return all;
}

/// True when every edge of the faces of `mesh` is used exactly once in each direction, points welded where their
/// coordinates are equal: the faces close up into a surface wound one way throughout.
inline bool edgesPairUp(geometry::Mesh const& mesh)
{
    std::map<Vector3, std::uint32_t> welded;
    std::vector<std::uint32_t> id(mesh.points.size());
    for (std::size_t i = 0; i < mesh.points.size(); ++i) {
        id[i] = welded.try_emplace(mesh.points[i], static_cast<std::uint32_t>(welded.size())).first->second;
    }
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        for (std::size_t k = 0; k < mesh.loopCount(f); ++k) {
            auto const loop = mesh.loop(f, k);
            for (std::size_t i = 0; i < loop.size(); ++i) {
                ++edges[{id[loop[i]], id[loop[(i + 1) % loop.size()]]}];
            }
        }
    }
    return !edges.empty() && std::all_of(edges.begin(), edges.end(), [&](auto const& edge) {
        auto const back = edges.find({edge.first.second, edge.first.first});
        return edge.second == 1 && back != edges.end() && back->second == 1;
    });
}

/// The lowest and highest coordinates of the points of `mesh`.
inline std::pair<Vector3, Vector3> extentOf(geometry::Mesh const& mesh)
{
    double constexpr big = std::numeric_limits<double>::max();
    std::pair<Vector3, Vector3> e{{big, big, big}, {-big, -big, -big}};
    for (Vector3 const& p : mesh.points) {
        for (std::size_t k = 0; k < 3; ++k) {
            e.first[k] = std::min(e.first[k], p[k]);
            e.second[k] = std::max(e.second[k], p[k]);
        }
    }
    return e;
}

/// Faces of the records of `model` that are flat (not the round sides of a solid).
inline std::size_t flatFaceCount(TessellatedModel const& model)
{
    std::size_t flat = 0;
    for (FaceSetGeometry const& g : model.geometries) {
        flat += g.smooth ? 0 : g.faces.faceCount();
    }
    return flat;
}

/// Extracts `rounds` mutations of `text` (mutated(), from `seed` on) with `options`: whatever still parses must
/// extract without throwing into records whose coordinates are finite and whose face indices are in range; the
/// first record that is not is a test failure. Answers how many mutations parsed.
inline std::size_t extractMutations(std::string const& text, ExtractOptions const& options, std::uint64_t seed,
                                    int rounds)
{
    std::uint64_t state = seed;
    std::size_t parsed = 0;
    for (int round = 0; round < rounds; ++round) {
        StepFile file;
        try {
            file = parseStepText(mutated(text, state));
        } catch (StepError const& e) {
            EXPECT_GE(e.line, 1U) << round;
            continue;
        }
        ++parsed;
        for (FaceSetGeometry const& g : extractTessellatedModel(file, options).geometries) {
            bool const finite = std::all_of(g.coordinates.begin(), g.coordinates.end(), [](Vector3 const& c) {
                return std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]);
            });
            bool const inRange = std::all_of(g.faces.indices.begin(), g.faces.indices.end(),
                                             [&](std::uint64_t p) { return p >= 1 && p <= g.coordinates.size(); });
            if (!finite || !inRange) {
                ADD_FAILURE() << "mutation " << round << ": #" << g.entityId
                              << (finite ? " has a face index out of range" : " has a coordinate that is not finite");
                return parsed;
            }
        }
    }
    return parsed;
}

} // namespace zet::ifc::test
