# Runs zetdraw-view on the same files with different numbers of threads and checks that the .glb and the .png come
# out byte for byte the same: every sample file (those with openings and booleans above all), and a generated office
# floor with many openings that touch and overlap each other and the walls' faces.
# Also a generated model of instances: many mapped products over a few maps, some styled, mirrored or stretched, with
# extruded products of their own, so that the walks on several threads share maps and styles.
# cmake -DVIEW=<program> -DSAMPLES=<folder> -DOUT=<folder> [-DPYTHON=<python3> -DGENERATOR=<make-office-ifc.py>
#       -DINSTANCES=<make-instanced-ifc.py>] -P CompareRuns.cmake
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")

# compare_runs(<file> <threads>...): draws <file> once per thread count and compares every output with the first.
function(compare_runs input)
    get_filename_component(stem "${input}" NAME_WE)
    set(first "")
    foreach(threads IN LISTS ARGN)
        set(folder "${OUT}/${stem}-${threads}")
        execute_process(COMMAND "${VIEW}" "${input}" --out "${folder}" --size 240x160 --threads ${threads}
                        RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
        if(status EQUAL 3 AND first STREQUAL "")
            message(STATUS "${input}: nothing to draw, nothing to compare")
            return()
        endif()
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "zetdraw-view ${input} --threads ${threads} exited with ${status}:\n${err}")
        endif()
        if(first STREQUAL "")
            set(first "${folder}")
            set(firstThreads ${threads})
            continue()
        endif()
        foreach(file "${stem}.glb" "${stem}.png")
            execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${first}/${file}" "${folder}/${file}"
                            RESULT_VARIABLE different)
            if(different)
                message(FATAL_ERROR "${file} differs between ${firstThreads} and ${threads} threads")
            endif()
        endforeach()
    endforeach()
endfunction()

if(PYTHON AND GENERATOR)
    execute_process(COMMAND "${PYTHON}" "${GENERATOR}" "${OUT}/office.ifc" --rooms-x 4 --rooms-y 3
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the generator failed")
    endif()
    compare_runs("${OUT}/office.ifc" 1 2 3 8 15 1)
else()
    message(STATUS "SKIP: no Python for the generated office floor")
endif()
if(PYTHON AND INSTANCES)
    execute_process(COMMAND "${PYTHON}" "${INSTANCES}" "${OUT}/instances.ifc" --products 400 --maps 9 --triangles 40
                            --extruded 600 --style-every 3 --mirror-every 5 --scale-every 7
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the generator of instances failed")
    endif()
    compare_runs("${OUT}/instances.ifc" 1 2 3 8 15)
endif()

file(GLOB samples "${SAMPLES}/*.ifc" "${SAMPLES}/geometry/*.ifc")
if(NOT samples)
    message(STATUS "SKIP: no sample files in ${SAMPLES}")
    return()
endif()
foreach(sample IN LISTS samples)
    compare_runs("${sample}" 1 2 3 8 15)
endforeach()
list(LENGTH samples count)
message(STATUS "zetdraw-view gave the same files at 1, 2, 3, 8 and 15 threads for ${count} sample files from ${SAMPLES}")
