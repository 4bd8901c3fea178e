#pragma once

// The cube of the scene library's tests, which the back ends' share.
#include "../../Scene/CubeFixture.h"
#include "SceneTypes.h"

namespace zet::demo::test {
using scene::test::cube;
using scene::test::signedVolume;
} // namespace zet::demo::test
