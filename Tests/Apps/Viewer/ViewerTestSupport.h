#pragma once

// The IFC texts and mesh checks of the scene library's tests, which the viewer's share.
#include "../../Scene/SceneTestSupport.h"
#include "SceneTypes.h"

namespace zet::viewer::test {
// The mapping and preparation of face sets live in the scene library.
using namespace zet::scene;
using namespace zet::scene::test;
} // namespace zet::viewer::test
