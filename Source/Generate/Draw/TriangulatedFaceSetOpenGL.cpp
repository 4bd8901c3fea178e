#include "Generate/Draw/TriangulatedFaceSetOpenGL.h"

#include "Core/Assert/Report.h"
#include "Generate/Draw/NormalTransformPrivate.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

namespace zet::generate::draw {

namespace {

// Marks a point number that has no output vertex (yet, or any more while the lists are rearranged).
// Output indices therefore stay below it: a result holds at most 2^32 - 1 vertices, one fewer than
// 32-bit indices could name, which keeps the remap at 4 bytes per point number.
constexpr std::uint32_t unassigned = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t maxVertexCount = unassigned;

// Point numbers at or above this select no normal, no position or no texture coordinate.
std::size_t pointNumberBound(TriangulatedFaceSet const& s)
{
    std::size_t bound = s.vertexIndexMap.empty() ? s.vertices.size() : s.vertexIndexMap.size();
    if (!s.normals.empty()) {
        bound = std::min(bound, s.normals.size());
    }
    // Without texture coordinates the texture map is never read, so it bounds nothing.
    if (!s.texCoords.empty()) {
        bound = std::min(bound, s.texCoordIndexMap.empty() ? s.texCoords.size() : s.texCoordIndexMap.size());
    }
    return bound;
}

// A list taken over from the consumed set keeps only what the result holds; far too much spare room is
// given back.
template <typename T>
void keepFirst(std::vector<T>& list, std::size_t count)
{
    list.resize(count);
    if (count < list.capacity() / 2) {
        list.shrink_to_fit();
    }
}

// The dense form of the ordered lookup from point number to output vertex: point numbers are bounded
// by the list lengths, so a remap vector gives the same numbering (order of first use) in linear time.
// Lists read at the point number itself (normals always, positions and texture coordinates without
// their map) are rearranged in the consumed set's own storage, as entry p moves to the vertex index of
// p; lists read through a map are gathered into new storage as the vertices are numbered.
class Converter {
public:
    explicit Converter(TriangulatedFaceSet& s)
        : s_(s), bound_(pointNumberBound(s)), remap_(bound_, unassigned), withNormals_(!s.normals.empty()),
          withTexCoords_(!s.texCoords.empty()), gatherVertices_(!s.vertexIndexMap.empty()),
          gatherTexCoords_(withTexCoords_ && !s.texCoordIndexMap.empty())
    {
        // One vertex per distinct point number: no more than the bound, three per triangle, or the cap.
        // (Three times a triangle count cannot overflow: a triangle takes 24 bytes.)
        auto const expected = static_cast<std::size_t>(std::min<std::uint64_t>(
            {static_cast<std::uint64_t>(bound_), 3 * static_cast<std::uint64_t>(s.triangles.size()), maxVertexCount}));
        triangles.reserve(s.triangles.size());
        if (gatherVertices_) {
            vertices.reserve(expected);
        }
        if (gatherTexCoords_) {
            texCoords.reserve(expected);
        }
    }

    void run()
    {
        auto const bound = static_cast<std::uint64_t>(bound_);
        for (auto const& triangle : s_.triangles) {
            // Most corners of a mesh name points met before: such a triangle needs no further test.
            if (triangle[0] < bound && triangle[1] < bound && triangle[2] < bound) {
                std::uint32_t const a = remap_[static_cast<std::size_t>(triangle[0])];
                std::uint32_t const b = remap_[static_cast<std::size_t>(triangle[1])];
                std::uint32_t const c = remap_[static_cast<std::size_t>(triangle[2])];
                if (a != unassigned && b != unassigned && c != unassigned) {
                    triangles.push_back({a, b, c});
                    continue;
                }
            }
            if (!accepts(triangle)) {
                skippedTriangle = true;
                continue;
            }
            std::array<std::uint32_t, 3> indices{};
            for (std::size_t corner = 0; corner < 3; ++corner) {
                indices[corner] = vertexOf(static_cast<std::size_t>(triangle[corner]));
            }
            triangles.push_back(indices);
        }
        rearrangeInPlace();
        if (!gatherVertices_) {
            vertices = std::move(s_.vertices);
            keepFirst(vertices, count_);
        }
        if (withNormals_) {
            normals = std::move(s_.normals);
            keepFirst(normals, count_);
        }
        if (withTexCoords_ && !gatherTexCoords_) {
            texCoords = std::move(s_.texCoords);
            keepFirst(texCoords, count_);
        }
    }

    std::vector<std::array<std::uint32_t, 3>> triangles;
    std::vector<math::_3d::Point> vertices;
    std::vector<math::_3d::Vector> normals;
    std::vector<TexCoord> texCoords;
    bool skippedTriangle = false;

private:
    // Whether every corner selects existing entries and the new vertices still fit under the cap.
    // Decided before any vertex is numbered, so a dropped triangle leaves no trace in the output.
    [[nodiscard]] bool accepts(std::array<std::uint64_t, 3> const& triangle) const
    {
        std::uint64_t newVertices = 0;
        for (std::size_t corner = 0; corner < 3; ++corner) {
            std::uint64_t const p = triangle[corner];
            if (p >= static_cast<std::uint64_t>(bound_)) {
                return false;
            }
            auto const point = static_cast<std::size_t>(p);
            if (remap_[point] != unassigned) {
                continue;
            }
            if (!selectsExisting(point)) {
                return false;
            }
            // A point number repeated within the triangle makes one vertex.
            bool const repeated = (corner > 0 && triangle[0] == p) || (corner > 1 && triangle[1] == p);
            if (!repeated) {
                ++newVertices;
            }
        }
        return newVertices <= maxVertexCount - count_;
    }

    // Whether the map entries of a point number below the bound point into their lists.
    [[nodiscard]] bool selectsExisting(std::size_t point) const
    {
        if (gatherVertices_ && s_.vertexIndexMap[point] >= s_.vertices.size()) {
            return false;
        }
        return !gatherTexCoords_ || s_.texCoordIndexMap[point] < s_.texCoords.size();
    }

    std::uint32_t vertexOf(std::size_t point)
    {
        std::uint32_t& slot = remap_[point];
        if (slot == unassigned) {
            slot = static_cast<std::uint32_t>(count_++);
            if (gatherVertices_) {
                vertices.push_back(s_.vertices[static_cast<std::size_t>(s_.vertexIndexMap[point])]);
            }
            if (gatherTexCoords_) {
                texCoords.push_back(s_.texCoords[static_cast<std::size_t>(s_.texCoordIndexMap[point])]);
            }
        }
        return slot;
    }

    // Moves entry p of every list read at the point number to index remap[p], following each chain of
    // displaced entries; every entry moves at most once. The remap is used up: a visited point number
    // is marked unassigned, and so is one whose entry has nowhere to go.
    void rearrangeInPlace()
    {
        std::vector<math::_3d::Point>* const inPlaceVertices = gatherVertices_ ? nullptr : &s_.vertices;
        std::vector<math::_3d::Vector>* const inPlaceNormals = withNormals_ ? &s_.normals : nullptr;
        std::vector<TexCoord>* const inPlaceTexCoords = withTexCoords_ && !gatherTexCoords_ ? &s_.texCoords : nullptr;
        if (inPlaceVertices == nullptr && inPlaceNormals == nullptr && inPlaceTexCoords == nullptr) {
            return;
        }
        struct Entry {
            math::_3d::Point vertex;
            math::_3d::Vector normal;
            TexCoord texCoord;
        };
        auto const take = [&](std::size_t i) {
            Entry e{};
            if (inPlaceVertices != nullptr) {
                e.vertex = (*inPlaceVertices)[i];
            }
            if (inPlaceNormals != nullptr) {
                e.normal = (*inPlaceNormals)[i];
            }
            if (inPlaceTexCoords != nullptr) {
                e.texCoord = (*inPlaceTexCoords)[i];
            }
            return e;
        };
        auto const put = [&](std::size_t i, Entry const& e) {
            if (inPlaceVertices != nullptr) {
                (*inPlaceVertices)[i] = e.vertex;
            }
            if (inPlaceNormals != nullptr) {
                (*inPlaceNormals)[i] = e.normal;
            }
            if (inPlaceTexCoords != nullptr) {
                (*inPlaceTexCoords)[i] = e.texCoord;
            }
        };
        for (std::size_t p = 0; p < bound_; ++p) {
            std::uint32_t target = remap_[p];
            remap_[p] = unassigned;
            if (target == unassigned || target == p) {
                continue;
            }
            Entry carried = take(p);
            for (;;) {
                // The entry at the target moves on when it still has a place to go.
                std::uint32_t const next = remap_[target];
                Entry const displaced = next == unassigned ? Entry{} : take(target);
                put(target, carried);
                if (next == unassigned) {
                    break;
                }
                remap_[target] = unassigned;
                carried = displaced;
                target = next;
            }
        }
    }

    TriangulatedFaceSet& s_;
    std::size_t bound_;
    std::vector<std::uint32_t> remap_;
    std::size_t count_ = 0;
    bool withNormals_;
    bool withTexCoords_;
    bool gatherVertices_;
    bool gatherTexCoords_;
};

} // namespace

TriangulatedFaceSetOpenGL TriangulatedFaceSetOpenGL::createFromFaceSet(TriangulatedFaceSet&& faceSet)
{
    TriangulatedFaceSetOpenGL result;
    VertexData& data = result.vertexData;

    if (faceSet.triangles.empty() && faceSet.texCoordIndexMap.empty()) {
        // Nothing to resolve: the lists are taken over as they are.
        data.vertices = std::move(faceSet.vertices);
        if (!faceSet.normals.empty()) {
            data.normals = std::move(faceSet.normals);
        }
        if (!faceSet.texCoords.empty()) {
            data.texCoords = std::move(faceSet.texCoords);
        }
        return result;
    }

    Converter converter(faceSet);
    converter.run();
    if (converter.skippedTriangle) {
        ZET_REPORT("Triangle refers to a point, normal or texture coordinate that does not exist; triangle skipped",
                   "zet::generate::draw::TriangulatedFaceSetOpenGL::createFromFaceSet");
    }

    result.triangles = std::move(converter.triangles);
    data.vertices = std::move(converter.vertices);
    if (!converter.normals.empty()) {
        data.normals = std::move(converter.normals);
    }
    if (!converter.texCoords.empty()) {
        data.texCoords = std::move(converter.texCoords);
    }
    return result;
}

void TriangulatedFaceSetOpenGL::transform(math::_3d::Matrix const& m)
{
    if (vertexData.normals) {
        transformNormals(*vertexData.normals, m);
    }
    for (math::_3d::Point& vertex : vertexData.vertices) {
        vertex = vertex * m;
    }
    // A reflection turns every triangle inside out; reversing the winding turns it back.
    if (m.isMirror()) {
        for (auto& triangle : triangles) {
            std::swap(triangle[0], triangle[2]);
        }
    }
}

} // namespace zet::generate::draw
