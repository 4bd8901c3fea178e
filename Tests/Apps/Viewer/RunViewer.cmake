# Runs zetdraw-view as a user would and checks its exit status, what it prints and what it writes.
# cmake -DVIEW=<program> -DFIXTURES=<folder> -DSAMPLES=<folder> -DOUT=<folder> [-DPYTHON=<python3>
#       -DGENERATOR=<scripts/make-instanced-ifc.py>] [-DTHREAD_SANITIZER=ON] -P RunViewer.cmake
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
run_view(3 "degenerate-only.ifc holds no geometry that can be drawn: 1 face set gave no triangles \\(left out: 1 triangle of zero area"
         "${FIXTURES}/degenerate-only.ifc" --out "${OUT}/dropped/inner")
foreach(folder malformed truncated none dropped)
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

# A file that expands to a million instances, under a memory cap (prlimit's, and the program's own budget):
# wherever memory runs out, the message names the stage (and the budget), the status says it failed (1, or 4 when
# a file could not be written), and no file is left.
if(PRLIMIT)
    foreach(cap capped budget)
        if(cap STREQUAL "capped")
            set(command "${PRLIMIT}" --as=500000000 "${VIEW}")
            set(expected "zetdraw-view: out of memory while (extracting|drawing|placing|writing) ")
        else()
            set(command "${VIEW}" --max-memory 400M)
            set(expected "zetdraw-view: out of memory while [^\n]*: the run needs more than its budget of 400 MiB")
        endif()
        execute_process(COMMAND ${command} "${FIXTURES}/fan-out-million.ifc" --out "${OUT}/${cap}" --only glb
                                --threads 1
                        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
        if(NOT (status EQUAL 1 OR status EQUAL 4) OR NOT err MATCHES "${expected}")
            message(FATAL_ERROR "zetdraw-view under a memory cap (${cap}) exited with ${status}:\n${err}")
        endif()
        file(GLOB left "${OUT}/${cap}/*.glb" "${OUT}/${cap}/.*")
        if(left)
            message(FATAL_ERROR "zetdraw-view left ${left} when memory ran out (${cap})")
        endif()
    endforeach()
endif()

# A full disk, as a file-size limit makes it: the write fails, says so, leaves nothing and is not called written.
# (ThreadSanitizer's runtime itself dies of the limit.)
if(NOT THREAD_SANITIZER)
    execute_process(COMMAND sh -c "ulimit -f 4 && exec \"$0\" \"$@\"" "${VIEW}" "${FIXTURES}/mirrored-cubes.ifc"
                            --out "${OUT}/full" --size 160x100
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 4 OR NOT err MATCHES "cannot write [^\n]*/mirrored-cubes.glb: File too large")
        message(FATAL_ERROR "a write beyond the file-size limit gave status ${status}:\n${err}")
    endif()
    file(GLOB left "${OUT}/full/*.glb" "${OUT}/full/.*")
    if(left OR out MATCHES "wrote [^\n]*glb")
        message(FATAL_ERROR "a failed write left ${left} or was called written:\n${out}")
    endif()
endif()

# A generated model of instances: the same files for any number of threads.
if(PYTHON AND GENERATOR)
    execute_process(COMMAND "${PYTHON}" "${GENERATOR}" "${OUT}/instanced.ifc" --products 300 --maps 3 --triangles 400
                            --extruded 30 RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the generator failed")
    endif()
    foreach(threads 1 7)
        run_view(0 "" "${OUT}/instanced.ifc" --out "${OUT}/threads-${threads}" --size 320x200 --threads ${threads})
        if(NOT output MATCHES "33 face sets made ready once each for 330 instances")
            message(FATAL_ERROR "the generated model is not drawn as instances:\n${output}")
        endif()
    endforeach()
    foreach(file instanced.glb instanced.png)
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/threads-1/${file}" "${OUT}/threads-7/${file}"
                        RESULT_VARIABLE different)
        if(different)
            message(FATAL_ERROR "${file} differs between 1 and 7 threads")
        endif()
    endforeach()
endif()

# Each sample file in full: written, nothing on standard error, nothing the library had to report (what the class
# filters leave out by default is no repair). The textured sample is a type library: its geometry is a type's only,
# drawn when asked for, and not otherwise.
file(GLOB samples "${SAMPLES}/*.ifc")
foreach(sample IN LISTS samples)
    get_filename_component(stem "${sample}" NAME_WE)
    set(types "")
    if(stem STREQUAL "tessellation-with-image-texture")
        set(types --include-types)
        run_view(3 "holds no geometry that can be drawn" "${sample}" --out "${OUT}/no-types")
    endif()
    run_view(0 "" "${sample}" --out "${OUT}/samples" --size 320x200 ${types})
    expect_file("${OUT}/samples/${stem}.glb" "676c5446")
    expect_file("${OUT}/samples/${stem}.png" "89504e47")
    string(REGEX REPLACE "left out by class:[^\n]*" "" output "${output}")
    if(output MATCHES "report:|left out|diagnostic")
        message(FATAL_ERROR "zetdraw-view ${sample} repaired or left something out:\n${output}")
    endif()
endforeach()
list(LENGTH samples count)
message(STATUS "zetdraw-view drew ${count} sample files from ${SAMPLES}")
