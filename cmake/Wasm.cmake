# The WebAssembly build (presets wasm and wasm-threads, Debian's emscripten): the libraries as static archives, the
# GLU tessellator compiled from Debian's source of GLU, and CGAL's corefinement on GMP and MPFR built from Debian's
# sources (scripts/wasm-deps.sh puts both into the build folder; docs/wasm.md says why this choice and what it costs).

option(ZETDRAW_WASM_THREADS "WebAssembly: threads through emscripten's pthreads (the page needs SharedArrayBuffer)" OFF)
set(ZETDRAW_GLU_SOURCE_DIR "${PROJECT_SOURCE_DIR}/build/wasm-deps/libglu" CACHE PATH
    "WebAssembly: Debian's source of GLU (apt-get source libglu), unpacked; scripts/wasm-deps.sh puts it here")
if(ZETDRAW_WASM_THREADS)
    set(_numbers_variant threads)
else()
    set(_numbers_variant one-thread)
endif()
set(ZETDRAW_WASM_NUMBERS_DIR "${PROJECT_SOURCE_DIR}/build/wasm-deps/numbers/${_numbers_variant}" CACHE PATH
    "WebAssembly: GMP and MPFR built with emconfigure (include/, lib/); scripts/wasm-deps.sh puts them here")

set(ZETDRAW_LIBRARY_TYPE STATIC)
set(ZETDRAW_NO_INTERPOSITION)
# The code throws and catches (the reader's errors, the tessellator's guarded callbacks, CGAL's faults): WebAssembly's
# own exceptions, and GLU's setjmp/longjmp on them too. Emscripten's older JavaScript exceptions route every call that
# may throw through JavaScript, which made cutting openings 8 times slower than natively. Debian's emscripten ships
# its system libraries for both. Threads need every object compiled with -pthread (atomics and shared memory).
set(_wasm_flags -fwasm-exceptions -sSUPPORT_LONGJMP=wasm $<$<BOOL:${ZETDRAW_WASM_THREADS}>:-pthread>)
add_compile_options(${_wasm_flags})
# The native build's warning set (after its -Wconversion): clang's also warns of sign changes, which GCC's does not for
# C++, and of 64-bit numbers narrowed to wasm32's 32-bit size_t, which the reader does only for subscripts it has
# checked against a list's size.
target_compile_options(zetdraw_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-sign-conversion -Wno-shorten-64-to-32>)
# emscripten 3.1.6's libc++ 13 lacks a few library parts the code uses: cmake/wasm/LibcxxCompat.h supplies them.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/wasm/LibcxxCompat.h>")
add_link_options(${_wasm_flags} -sALLOW_MEMORY_GROWTH=1)

# emcc runs node on its own JavaScript tools (acorn), which Debian installs under /usr/share/nodejs: a node that does
# not look there by itself (one not from Debian) fails every link. Debian's emscripten ships its system libraries
# prebuilt in a frozen cache, so nothing of them is built here.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# The tessellator part of GLU (libtess, and the error texts that gluErrorString gives), as Debian's GLU builds it.
if(NOT EXISTS ${ZETDRAW_GLU_SOURCE_DIR}/src/libtess/tess.c)
    message(FATAL_ERROR "The WebAssembly build compiles GLU from Debian's source, not found in "
                        "${ZETDRAW_GLU_SOURCE_DIR}. Fetch it with: bash scripts/wasm-deps.sh")
endif()
enable_language(C)
# The units of libtess that GLU's own build compiles (priorityq-heap.c is included by priorityq.c).
set(ZETDRAW_GLU_SOURCES)
foreach(_unit libtess/dict libtess/geom libtess/memalloc libtess/mesh libtess/normal libtess/priorityq libtess/render
              libtess/sweep libtess/tess libtess/tessmono libutil/error libutil/glue)
    list(APPEND ZETDRAW_GLU_SOURCES ${ZETDRAW_GLU_SOURCE_DIR}/src/${_unit}.c)
endforeach()
add_library(ZetGluTess STATIC ${ZETDRAW_GLU_SOURCES})
target_include_directories(ZetGluTess SYSTEM PUBLIC $<BUILD_INTERFACE:${ZETDRAW_GLU_SOURCE_DIR}/include>
                           PRIVATE ${ZETDRAW_GLU_SOURCE_DIR}/src/include)
target_compile_definitions(ZetGluTess PRIVATE LIBRARYBUILD)
target_compile_options(ZetGluTess PRIVATE -w)
add_library(OpenGL::GLU ALIAS ZetGluTess)

# CGAL is header-only; its headers and Boost's are used from Debian's packages through a folder that holds only
# them, since /usr/include itself would put the build machine's C library before emscripten's.
set(_headers ${CMAKE_BINARY_DIR}/wasm-include)
file(MAKE_DIRECTORY ${_headers})
foreach(_name CGAL boost stb)
    if(NOT EXISTS /usr/include/${_name})
        message(FATAL_ERROR "/usr/include/${_name} is missing: apt-get install libcgal-dev libboost-dev libstb-dev")
    endif()
    file(CREATE_LINK /usr/include/${_name} ${_headers}/${_name} SYMBOLIC)
endforeach()
# The scene decodes textures with stb_image (header-only), reached the same way.
set(ZETDRAW_STB_INCLUDE_DIR ${_headers}/stb)
add_library(ZetWasmCgal INTERFACE)
target_include_directories(ZetWasmCgal SYSTEM INTERFACE $<BUILD_INTERFACE:${_headers}>)
# Exact numbers from GMP's rationals (mpq_class, as the native build has them), with MPFR for their conversion to
# intervals. Boost.Multiprecision, CGAL's other choice with Debian's Boost 1.74, gives quotients of integers that are
# never reduced: a point made from points made before grows by every construction, and one CSG sample took 20 s.
foreach(_library gmpxx mpfr gmp)
    if(NOT EXISTS ${ZETDRAW_WASM_NUMBERS_DIR}/lib/lib${_library}.a)
        message(FATAL_ERROR "The WebAssembly build links GMP and MPFR built from Debian's sources, not found in "
                            "${ZETDRAW_WASM_NUMBERS_DIR}. Build them with: bash scripts/wasm-deps.sh")
    endif()
    target_link_libraries(ZetWasmCgal INTERFACE ${ZETDRAW_WASM_NUMBERS_DIR}/lib/lib${_library}.a)
endforeach()
target_include_directories(ZetWasmCgal SYSTEM INTERFACE $<BUILD_INTERFACE:${ZETDRAW_WASM_NUMBERS_DIR}/include>)
# WebAssembly computes in round-to-nearest only and cannot switch the rounding mode that CGAL's interval filters rely
# on: CGAL then rounds each bound outward itself (Source/Ifc/Geometry/Boolean/IntervalRounding.h), which keeps the
# predicates exact.
target_compile_definitions(ZetWasmCgal INTERFACE CGAL_USE_GMPXX=1 CGAL_ALWAYS_ROUND_TO_NEAREST=1 BOOST_ALL_NO_LIB)
add_library(CGAL::CGAL ALIAS ZetWasmCgal)
