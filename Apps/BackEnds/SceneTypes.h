#pragma once

// The back ends draw what the scene library makes: its meshes, materials, textures, and its threads.
#include <Scene/Mesh.h>
#include <Scene/Parallel.h>
#include <Scene/ZetScene.h>

namespace zet::demo {

using scene::boundsOf;
using scene::defaultThreadCount;
using scene::isPlaceable;
using scene::isTranslationRotationScale;
using scene::Mesh;
using scene::meshOf;
using scene::MeshStats;
using scene::MeshView;
using scene::mirrors;
using scene::orderedParallel;
using scene::parallelFor;
using scene::placed;
using scene::viewOf;
using scene::WorkerThreads;

} // namespace zet::demo
