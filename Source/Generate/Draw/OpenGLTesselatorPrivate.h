#pragma once

// Internal to ZetDraw: the state GLU hands back to the callbacks of a Tesselator run.

#include "Core/Math/3D/Point3D.h"
#include "Generate/Draw/Tesselator.h"

#include <array>
#include <cstdint>
#include <vector>

class GLUtesselator;

namespace zet::generate::draw {

/// The GL primitive kinds GLU announces when it renders filled polygons (the values of GL_TRIANGLES and
/// its two relatives); spelled out so this header needs no GL header.
namespace glPrimitive {
/// Separate triangles.
inline constexpr std::uint32_t triangles = 4;
/// A triangle strip.
inline constexpr std::uint32_t triangleStrip = 5;
/// A triangle fan.
inline constexpr std::uint32_t triangleFan = 6;
} // namespace glPrimitive

/// The driver state behind a Tesselator: its GLU object and the run under way. GLU passes it as the
/// polygon data to every callback. The unrolling of strips and fans lives here, apart from GLU, so it
/// can be checked without depending on which primitives GLU picks.
struct OpenGLTesselator {
    /// The GLU object; made on the first run and deleted by the owning Tesselator.
    GLUtesselator* gluTess = nullptr;
    /// The primitive kind of the last begin callback.
    std::uint32_t primitiveType = glPrimitive::triangles;
    /// How many entries of `pending` are filled.
    std::int32_t pendingCount = 0;
    /// Vertices received since the current strip began (strips only).
    std::uint64_t stripVertexCount = 0;
    /// Input points of the run, over all contours: the number the first created point gets. (A run over
    /// a face of a set numbers its points by vertex index and sets the set's vertex count here instead.)
    std::uint64_t inputPointCount = 0;
    /// The run has failed.
    bool failed = false;
    /// A callback could not complete (an exception was caught): the rest of the run is ignored.
    bool faulted = false;
    /// The triangle being assembled.
    std::array<std::uint32_t, 3> pending{};
    /// Points the combine callback created in this run, in order of creation.
    std::vector<math::_3d::Point> newPoints;
    /// The run under way; receives the triangles.
    Tesselator::Params* params = nullptr;

    /// No GLU object, no run.
    OpenGLTesselator() = default;
    OpenGLTesselator(OpenGLTesselator const&) = delete;
    OpenGLTesselator& operator=(OpenGLTesselator const&) = delete;

    /// A new primitive of the given kind starts.
    void begin(std::uint32_t type)
    {
        primitiveType = type;
        pendingCount = 0;
        stripVertexCount = 0;
    }

    /// The next vertex of the current primitive; appends each triangle as soon as it is complete.
    void vertex(std::uint32_t index)
    {
        switch (primitiveType) {
        case glPrimitive::triangles:
            pending[static_cast<std::size_t>(pendingCount++)] = index;
            if (pendingCount == 3) {
                pendingCount = 0;
                emit(pending[0], pending[1], pending[2]);
            }
            break;
        case glPrimitive::triangleStrip:
            ++stripVertexCount;
            if (pendingCount < 3) {
                storeFirstThree(index);
            } else {
                pending = {pending[1], pending[2], index};
                // Every second strip triangle is flipped back into the strip's winding.
                if (stripVertexCount % 2 == 0) {
                    emit(pending[0], pending[2], pending[1]);
                } else {
                    emit(pending[0], pending[1], pending[2]);
                }
            }
            break;
        case glPrimitive::triangleFan:
            if (pendingCount < 3) {
                storeFirstThree(index);
            } else {
                pending[1] = pending[2];
                pending[2] = index;
                emit(pending[0], pending[1], pending[2]);
            }
            break;
        default:
            // Only asked-for boundaries give other kinds, and they are never asked for.
            break;
        }
    }

    /// Keeps a point GLU created where edges meet; answers its tessellation index.
    std::uint32_t combine(math::_3d::Point const& point)
    {
        newPoints.push_back(point);
        return static_cast<std::uint32_t>(inputPointCount - 1 + newPoints.size());
    }

    /// The current primitive is complete; nothing is left to do.
    void end() {}

    /// GLU reports an error: fails the run and reports the code's text.
    void error(std::uint32_t code);

private:
    void storeFirstThree(std::uint32_t index)
    {
        pending[static_cast<std::size_t>(pendingCount++)] = index;
        if (pendingCount == 3) {
            emit(pending[0], pending[1], pending[2]);
        }
    }

    void emit(std::uint32_t a, std::uint32_t b, std::uint32_t c) { params->triangles.push_back({a, b, c}); }
};

} // namespace zet::generate::draw
