# Runs zetdraw-view as a user would and checks its exit status, what it prints and what it writes.
# cmake -DVIEW=<program> -DFIXTURES=<folder> -DSAMPLES=<folder> -DOUT=<folder> -P RunViewer.cmake
file(REMOVE_RECURSE "${OUT}")

# run_view(<expected status> <stderr regex or ""> args...): sets `output` and `errors`.
function(run_view expected errorPattern)
    execute_process(COMMAND "${VIEW}" ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL expected)
        message(FATAL_ERROR "zetdraw-view ${ARGN} exited with ${status}, not ${expected}\n${out}\n${err}")
    endif()
    if(errorPattern STREQUAL "")
        if(NOT err STREQUAL "")
            message(FATAL_ERROR "zetdraw-view ${ARGN} wrote to standard error:\n${err}")
        endif()
    elseif(NOT err MATCHES "${errorPattern}")
        message(FATAL_ERROR "zetdraw-view ${ARGN}: standard error lacks \"${errorPattern}\":\n${err}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

function(expect_file path magic)
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "missing ${path}")
    endif()
    file(READ "${path}" head LIMIT 4 HEX)
    if(NOT head STREQUAL "${magic}")
        message(FATAL_ERROR "${path} starts with ${head}, not ${magic}")
    endif()
endfunction()

run_view(0 "" --help)
if(NOT output MATCHES "Usage: zetdraw-view FILE.ifc")
    message(FATAL_ERROR "--help prints no usage:\n${output}")
endif()
run_view(2 "which IFC file")
run_view(2 "unknown argument: --fast" model.ifc --fast)
run_view(1 "malformed.ifc is not a well-formed IFC file: line 12, entity #11 \\(IFCTRIANGULATEDFACESET\\)"
         "${FIXTURES}/malformed.ifc" --out "${OUT}/malformed")
run_view(1 "truncated.ifc is not a well-formed IFC file: line 27, entity #100: unexpected end of input"
         "${FIXTURES}/truncated.ifc" --out "${OUT}/truncated")
run_view(3 "no-geometry.ifc holds no geometry that can be drawn" "${FIXTURES}/no-geometry.ifc" --out "${OUT}/none")
foreach(folder malformed truncated none)
    if(EXISTS "${OUT}/${folder}")
        message(FATAL_ERROR "zetdraw-view wrote ${OUT}/${folder} for a file it could not draw")
    endif()
endforeach()

run_view(0 "" "${FIXTURES}/mirrored-cubes.ifc" --out "${OUT}/fixture" --size 160x100)
expect_file("${OUT}/fixture/mirrored-cubes.glb" "676c5446") # "glTF"
expect_file("${OUT}/fixture/mirrored-cubes.png" "89504e47") # PNG signature
run_view(0 "" "${FIXTURES}/mirrored-cubes.ifc" --out=${OUT}/glb-only --only glb)
if(EXISTS "${OUT}/glb-only/mirrored-cubes.png")
    message(FATAL_ERROR "--only glb wrote a picture")
endif()

# A file that expands to a million items draws them all, each on its own; under a memory cap it runs out while
# drawing, and says so with the element and the item, exit status 1, no file written.
if(PRLIMIT)
    execute_process(COMMAND "${PRLIMIT}" --as=1500000000 "${VIEW}" "${FIXTURES}/fan-out-million.ifc"
                            --out "${OUT}/capped" --only glb
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(expected "zetdraw-view: out of memory while drawing IFCBUILDINGELEMENTPROXY #21 \\(element 1\\), item [0-9]+ of 1048576")
    if(NOT status EQUAL 1 OR NOT err MATCHES "${expected}")
        message(FATAL_ERROR "zetdraw-view under a memory cap exited with ${status}:\n${err}")
    endif()
    if(EXISTS "${OUT}/capped/fan-out-million.glb")
        message(FATAL_ERROR "zetdraw-view wrote a .glb when memory ran out")
    endif()
endif()

# Each sample file in full: written, nothing on standard error, nothing the library had to report.
file(GLOB samples "${SAMPLES}/*.ifc")
foreach(sample IN LISTS samples)
    get_filename_component(stem "${sample}" NAME_WE)
    run_view(0 "" "${sample}" --out "${OUT}/samples" --size 320x200)
    expect_file("${OUT}/samples/${stem}.glb" "676c5446")
    expect_file("${OUT}/samples/${stem}.png" "89504e47")
    if(output MATCHES "report:|left out|diagnostic")
        message(FATAL_ERROR "zetdraw-view ${sample} repaired or left something out:\n${output}")
    endif()
endforeach()
list(LENGTH samples count)
message(STATUS "zetdraw-view drew ${count} sample files from ${SAMPLES}")
