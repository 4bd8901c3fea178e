# Runs zetdraw-view on the fixtures, the sample files and generated models of instances (as they are, flattened and
# with a node per instance), each also with --compress --lod, and checks every .glb with the Khronos glTF validator
# through scripts/validate-glb.js; then loads each with three.js (scripts/node/load-three.mjs) and checks that the
# compressed file draws the same triangles as the plain one. Skipped (a line starting with SKIP) when node or the
# validator is not there.
# cmake -DVIEW=<program> -DNODE=<node> -DSCRIPT=<validate-glb.js> -DTHREE=<load-three.mjs>
#       -DVALIDATOR_DIR=<node_modules> -DFIXTURES=<folder> -DSAMPLES=<folder> -DOUT=<folder>
#       [-DPYTHON=<python3> -DGENERATOR=<make-instanced-ifc.py>] -P ValidateViewer.cmake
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
get_filename_component(checks "${THREE}" DIRECTORY)
if(NOT EXISTS "${checks}/node_modules/three/package.json")
    message("SKIP: three.js is not installed in ${checks} (npm ci there; scripts/test.sh does it)")
    return()
endif()

function(view input)
    foreach(out "${OUT}" "${OUT}/compressed")
        set(extra "")
        if(out STREQUAL "${OUT}/compressed")
            set(extra --compress --lod) # three.js draws no MSFT_lod: the same triangles
        endif()
        execute_process(COMMAND "${VIEW}" "${input}" --out "${out}" --only glb --quiet ${ARGN} ${extra}
                        RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
        if(NOT status EQUAL 0 AND NOT status EQUAL 3) # 3: nothing in it to draw
            message(FATAL_ERROR "zetdraw-view ${input} ${extra} exited with ${status}:\n${err}")
        endif()
    endforeach()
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
        file(COPY_FILE "${OUT}/${kind}.ifc" "${OUT}/${kind}-nodes.ifc")
        view("${OUT}/${kind}-nodes.ifc" --no-gpu-instancing)
    endforeach()
    # Enough mirrored instances of a map for a batch: compressed, they draw a mirrored copy of it.
    execute_process(COMMAND "${PYTHON}" "${GENERATOR}" "${OUT}/mirrored.ifc" --products 200 --maps 2 --triangles 300
                            --mirror-every 2)
    view("${OUT}/mirrored.ifc")
endif()

file(GLOB plain "${OUT}/*.glb")
file(GLOB written "${OUT}/*.glb" "${OUT}/compressed/*.glb")
execute_process(COMMAND "${NODE}" "${SCRIPT}" ${written} RESULT_VARIABLE status OUTPUT_VARIABLE report)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the glTF validator finds fault:\n${report}")
endif()
list(LENGTH written count)
message(STATUS "the glTF validator accepts all ${count} files written")

# three.js draws what the file holds, and the compressed file the same triangles: as many, the same area, box and
# volume (faces turned inside out would lessen it).
foreach(file IN LISTS plain)
    get_filename_component(name "${file}" NAME)
    execute_process(COMMAND "${NODE}" "${THREE}" --same "${file}" "${OUT}/compressed/${name}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "three.js's loader:\n${report}")
    endif()
endforeach()
list(LENGTH plain count)
message(STATUS "three.js loads all ${count} files and their compressed forms to the same triangles")
