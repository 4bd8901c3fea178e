# Tests Apps/, the viewer and the demo host with their glTF and OpenGL back ends, the way a host uses the
# library: this build is installed into a staging prefix, and the demo, a project of its own, is
# configured against that prefix, built and tested, all inside one CTest run.
#
# A rerun with nothing changed rebuilds nothing: the install leaves files of unchanged content as they are
# (their times included), and the builds below are incremental (--build-noclean), so only the tests run.

find_path(ZETDRAW_DEMO_CHECK_TINYGLTF tiny_gltf.h)
find_path(ZETDRAW_DEMO_CHECK_STB stb_image.h PATH_SUFFIXES stb)
find_path(ZETDRAW_DEMO_CHECK_JSON nlohmann/json.hpp)
find_path(ZETDRAW_DEMO_CHECK_OSMESA GL/osmesa.h)
find_path(ZETDRAW_DEMO_CHECK_PNG png.h)
find_path(ZETDRAW_DEMO_CHECK_MESHOPTIMIZER meshoptimizer.h)
mark_as_advanced(ZETDRAW_DEMO_CHECK_TINYGLTF ZETDRAW_DEMO_CHECK_STB ZETDRAW_DEMO_CHECK_JSON
                 ZETDRAW_DEMO_CHECK_OSMESA ZETDRAW_DEMO_CHECK_PNG ZETDRAW_DEMO_CHECK_MESHOPTIMIZER)
if(NOT ZETDRAW_DEMO_CHECK_TINYGLTF OR NOT ZETDRAW_DEMO_CHECK_STB OR NOT ZETDRAW_DEMO_CHECK_JSON
   OR NOT ZETDRAW_DEMO_CHECK_OSMESA OR NOT ZETDRAW_DEMO_CHECK_PNG OR NOT ZETDRAW_DEMO_CHECK_MESHOPTIMIZER)
    message(WARNING "The demo's tests are left out: its packages are missing. Install them with\n"
                    "  sudo apt-get install libtinygltf-dev nlohmann-json3-dev libstb-dev libosmesa6-dev libpng-dev libmeshoptimizer-dev\n"
                    "or configure with -DZETDRAW_BUILD_DEMO=OFF.")
    return()
endif()

set(_stage ${CMAKE_BINARY_DIR}/demo-stage)
add_test(NAME demo.stage-install COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${_stage})
set_tests_properties(demo.stage-install PROPERTIES FIXTURES_SETUP zetdraw-demo-stage)

# The demo is built with this build's flags (so under the sanitizers too, when they are on), and its viewer
# tests read the IFC samples from where this build's do.
set(_demo_options)
if(DEFINED ZETDRAW_IFC_SAMPLES_DIR)
    list(APPEND _demo_options -DZETDRAW_IFC_SAMPLES_DIR=${ZETDRAW_IFC_SAMPLES_DIR})
endif()
# Where the glTF validator is (see Tests/Apps/Viewer/CMakeLists.txt); from the environment when not set here.
if(DEFINED ZETDRAW_GLTF_VALIDATOR_DIR)
    list(APPEND _demo_options -DZETDRAW_GLTF_VALIDATOR_DIR=${ZETDRAW_GLTF_VALIDATOR_DIR})
endif()
add_test(NAME demo
    COMMAND ${CMAKE_CTEST_COMMAND}
        --build-and-test ${PROJECT_SOURCE_DIR}/Apps ${CMAKE_BINARY_DIR}/demo
        --build-noclean
        --build-generator ${CMAKE_GENERATOR}
        --build-makeprogram ${CMAKE_MAKE_PROGRAM}
        --build-options
            -DCMAKE_PREFIX_PATH=${_stage}
            -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
            "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}"
            "-DCMAKE_EXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
            -DZETDRAW_DEMO_WARNINGS_AS_ERRORS=${ZETDRAW_WARNINGS_AS_ERRORS}
            ${_demo_options}
        --test-command ${CMAKE_CTEST_COMMAND} --output-on-failure)
set_tests_properties(demo PROPERTIES FIXTURES_REQUIRED zetdraw-demo-stage TIMEOUT 1200)

# An example host built against the same staged install: the installed package alone (headers, libraries, CMake
# files) must be enough for a consumer. zetdraw_example_host(TEST FOLDER PROGRAM [PASS_REGULAR_EXPRESSION text]).
function(zetdraw_example_host test folder program)
    add_test(NAME ${test}
        COMMAND ${CMAKE_CTEST_COMMAND}
            --build-and-test ${PROJECT_SOURCE_DIR}/Examples/${folder} ${CMAKE_BINARY_DIR}/${test}
            --build-noclean
            --build-generator ${CMAKE_GENERATOR}
            --build-makeprogram ${CMAKE_MAKE_PROGRAM}
            --build-options
                -DCMAKE_PREFIX_PATH=${_stage}
                -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
                "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}"
                "-DCMAKE_EXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
            --test-command ${CMAKE_BINARY_DIR}/${test}/${program})
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED zetdraw-demo-stage TIMEOUT 300 ${ARGN})
endfunction()

# The smallest host, Examples/Host, and the scene library's, Examples/SceneHost.
zetdraw_example_host(example-host Host zetdraw-example)
set(_scene_host_says "IFCWALL 2aWallGlobalId00000000 'Wall-01' in IFCPROJECT IFCBUILDINGSTOREY")
if(ZETDRAW_BUILD_IFC)
    zetdraw_example_host(example-scene-host SceneHost zetscene-example PASS_REGULAR_EXPRESSION "${_scene_host_says}")
endif()

# The same host without CMake: built from what `pkg-config --cflags --libs zetdraw` gives for the staged install,
# and run without a library path.
find_program(ZETDRAW_PKG_CONFIG NAMES pkg-config pkgconf)
mark_as_advanced(ZETDRAW_PKG_CONFIG)
if(ZETDRAW_PKG_CONFIG)
    add_test(NAME example-host.pkg-config
        COMMAND ${CMAKE_COMMAND} -DPKG_CONFIG=${ZETDRAW_PKG_CONFIG} -DPC_DIR=${_stage}/${CMAKE_INSTALL_LIBDIR}/pkgconfig
                -DCXX=${CMAKE_CXX_COMPILER} -DSOURCE=${PROJECT_SOURCE_DIR}/Examples/Host/main.cpp
                -DOUT=${CMAKE_BINARY_DIR}/example-host-pkg-config "-DCXX_FLAGS=${CMAKE_CXX_FLAGS}"
                "-DLINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}" -P ${PROJECT_SOURCE_DIR}/cmake/PkgConfigHost.cmake)
    set_tests_properties(example-host.pkg-config PROPERTIES FIXTURES_REQUIRED zetdraw-demo-stage TIMEOUT 300)
    if(ZETDRAW_BUILD_IFC)
        add_test(NAME example-scene-host.pkg-config
            COMMAND ${CMAKE_COMMAND} -DPKG_CONFIG=${ZETDRAW_PKG_CONFIG}
                    -DPC_DIR=${_stage}/${CMAKE_INSTALL_LIBDIR}/pkgconfig -DPACKAGE=zetscene
                    "-DEXPECT=${_scene_host_says}"
                    -DCXX=${CMAKE_CXX_COMPILER} -DSOURCE=${PROJECT_SOURCE_DIR}/Examples/SceneHost/main.cpp
                    -DOUT=${CMAKE_BINARY_DIR}/example-scene-host-pkg-config "-DCXX_FLAGS=${CMAKE_CXX_FLAGS}"
                    "-DLINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}" -P ${PROJECT_SOURCE_DIR}/cmake/PkgConfigHost.cmake)
        set_tests_properties(example-scene-host.pkg-config PROPERTIES FIXTURES_REQUIRED zetdraw-demo-stage
                             TIMEOUT 300)
    endif()
else()
    message(WARNING "pkg-config is missing: the test of the pkg-config route is left out (apt-get install pkg-config).")
endif()
