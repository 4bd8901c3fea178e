# Runs the native and the WebAssembly zetdraw-triangle-counts on the same files and fails unless both exit alike and
# print the same listing. -D: NODE, WASM (the .js), NATIVE, THREADS (for the wasm run), FIXTURES (files joined by |),
# SAMPLES (folder of the shared samples; absent: the fixtures alone, said so).
if(NOT EXISTS "${NATIVE}")
    message(FATAL_ERROR "The native program ${NATIVE} is missing: build the ci preset first "
                        "(cmake --preset ci && cmake --build --preset ci).")
endif()
string(REPLACE "|" ";" files "${FIXTURES}")
if(IS_DIRECTORY "${SAMPLES}")
    file(GLOB samples "${SAMPLES}/*.ifc" "${SAMPLES}/geometry/*.ifc")
    list(SORT samples)
    list(APPEND files ${samples})
else()
    message(STATUS "The shared samples (${SAMPLES}) are absent: the fixtures alone are compared.")
endif()

execute_process(COMMAND "${NATIVE}" --threads 1 ${files} RESULT_VARIABLE native_status OUTPUT_VARIABLE native
                ERROR_VARIABLE native_errors)
execute_process(COMMAND "${NODE}" --no-experimental-fetch "${WASM}" --threads ${THREADS} ${files}
                RESULT_VARIABLE wasm_status OUTPUT_VARIABLE wasm ERROR_VARIABLE wasm_errors)
list(LENGTH files count)
if(NOT native_status STREQUAL wasm_status OR NOT native STREQUAL wasm)
    get_filename_component(dir "${WASM}" DIRECTORY)
    file(WRITE "${dir}/triangle-counts.native.txt" "${native}")
    file(WRITE "${dir}/triangle-counts.wasm.txt" "${wasm}")
    message(FATAL_ERROR "The WebAssembly listing differs from the native one for ${count} files "
                        "(exit ${wasm_status}, native ${native_status}); both are in ${dir}/triangle-counts.*.txt.\n"
                        "wasm stderr: ${wasm_errors}\nnative stderr: ${native_errors}")
endif()
string(REGEX MATCHALL "total [0-9]+ products [0-9]+ triangles" totals "${wasm}")
set(products 0)
set(triangles 0)
foreach(total IN LISTS totals)
    string(REGEX MATCH "total ([0-9]+) products ([0-9]+) triangles" _ "${total}")
    math(EXPR products "${products} + ${CMAKE_MATCH_1}")
    math(EXPR triangles "${triangles} + ${CMAKE_MATCH_2}")
endforeach()
if(triangles EQUAL 0)
    message(FATAL_ERROR "Both listings are empty: no triangle was made from ${count} files.\n${wasm_errors}")
endif()
message(STATUS "${count} files (exit ${wasm_status}), ${products} products, ${triangles} triangles: the WebAssembly "
               "build (${THREADS} threads) lists what the native one does.")
