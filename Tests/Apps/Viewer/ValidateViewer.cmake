# Runs zetdraw-view on the fixtures, the sample files and generated models of instances (as they are and flattened)
# and checks every .glb with the Khronos glTF validator through scripts/validate-glb.js; skipped (a line starting
# with SKIP) when node or the validator is not there.
# cmake -DVIEW=<program> -DNODE=<node> -DSCRIPT=<validate-glb.js> -DVALIDATOR_DIR=<node_modules> -DFIXTURES=<folder>
#       -DSAMPLES=<folder> -DOUT=<folder> [-DPYTHON=<python3> -DGENERATOR=<make-instanced-ifc.py>] -P ValidateViewer.cmake
file(REMOVE_RECURSE "${OUT}")
if(NOT NODE)
    message("SKIP: node is not installed")
    return()
endif()
set(ENV{ZETDRAW_GLTF_VALIDATOR_DIR} "${VALIDATOR_DIR}")
execute_process(COMMAND "${NODE}" "${SCRIPT}" RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(status EQUAL 2)
    message("SKIP: ${out}")
    return()
endif()

function(view input)
    execute_process(COMMAND "${VIEW}" "${input}" --out "${OUT}" --only glb --quiet ${ARGN}
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
    if(NOT status EQUAL 0 AND NOT status EQUAL 3) # 3: nothing in it to draw
        message(FATAL_ERROR "zetdraw-view ${input} exited with ${status}:\n${err}")
    endif()
endfunction()

view("${FIXTURES}/mirrored-cubes.ifc")
file(GLOB samples "${SAMPLES}/*.ifc" "${SAMPLES}/geometry/*.ifc")
foreach(sample IN LISTS samples)
    view("${sample}")
endforeach()
if(PYTHON AND GENERATOR)
    foreach(kind triangulated polygonal)
        set(flag "")
        if(kind STREQUAL "polygonal")
            set(flag "--polygonal")
        endif()
        execute_process(COMMAND "${PYTHON}" "${GENERATOR}" "${OUT}/${kind}.ifc" --products 200 --maps 4 --triangles 300
                                --extruded 20 --turned-origins ${flag})
        view("${OUT}/${kind}.ifc")
        file(COPY_FILE "${OUT}/${kind}.ifc" "${OUT}/${kind}-flattened.ifc")
        view("${OUT}/${kind}-flattened.ifc" --flatten)
    endforeach()
endif()

file(GLOB written "${OUT}/*.glb")
execute_process(COMMAND "${NODE}" "${SCRIPT}" ${written} RESULT_VARIABLE status OUTPUT_VARIABLE report)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the glTF validator finds fault:\n${report}")
endif()
list(LENGTH written count)
message(STATUS "the glTF validator accepts all ${count} files written")
