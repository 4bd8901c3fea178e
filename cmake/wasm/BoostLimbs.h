// Included before the WebAssembly build's CGAL unit. Boost.Multiprecision's integers use 64-bit limbs wherever the
// compiler knows a 128-bit integer, as clang does for wasm32, where every 128-bit product is then a library call
// (__multi3): with 32-bit limbs, whose products WebAssembly multiplies itself, the exact numbers of the booleans are
// computed several times faster, and to the same values.
#pragma once

#include <boost/config.hpp>
#undef BOOST_HAS_INT128
