# Builds an example host the way a host without CMake does, from `pkg-config --cflags --libs PACKAGE` of a staged
# install, in C++23 (the package must not force its own standard), and runs it with no library path set: the
# program has to find the libraries through what pkg-config gave it, and print EXPECT.
#
#   cmake -DPKG_CONFIG=<pkg-config> -DPC_DIR=<stage>/lib/pkgconfig -DCXX=<compiler> -DSOURCE=<main.cpp>
#         -DOUT=<folder> [-DPACKAGE=zetdraw] [-DEXPECT=regex] [-DCXX_FLAGS=...] [-DLINKER_FLAGS=...]
#         -P PkgConfigHost.cmake

if(NOT PACKAGE)
    set(PACKAGE zetdraw)
endif()
if(NOT EXPECT)
    set(EXPECT "5 vertices, 2 triangles")
endif()

set(ENV{PKG_CONFIG_PATH} "${PC_DIR}")
unset(ENV{PKG_CONFIG_LIBDIR})
unset(ENV{LD_LIBRARY_PATH})

function(pkg_config what out)
    execute_process(COMMAND "${PKG_CONFIG}" ${what} ${PACKAGE} RESULT_VARIABLE status OUTPUT_VARIABLE text
                    ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "pkg-config ${what} ${PACKAGE} failed (${status}):\n${errors}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

pkg_config(--cflags cflags)
pkg_config(--libs libs)
if(cflags MATCHES "-std=")
    message(FATAL_ERROR "pkg-config --cflags ${PACKAGE} imposes a language standard: ${cflags}")
endif()

separate_arguments(cflags UNIX_COMMAND "${cflags}")
separate_arguments(libs UNIX_COMMAND "${libs}")
separate_arguments(extraCompile UNIX_COMMAND "${CXX_FLAGS}")
separate_arguments(extraLink UNIX_COMMAND "${LINKER_FLAGS}")
file(MAKE_DIRECTORY "${OUT}")
set(program "${OUT}/${PACKAGE}-example")
execute_process(COMMAND "${CXX}" -std=c++23 ${extraCompile} ${cflags} "${SOURCE}" -o "${program}" ${extraLink} ${libs}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "building the host with pkg-config failed:\n${output}\n${errors}")
endif()

execute_process(COMMAND "${program}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output MATCHES "${EXPECT}")
    message(FATAL_ERROR "the host built with pkg-config did not run (exit ${status}):\n${output}\n${errors}")
endif()
message(STATUS "${output}")
