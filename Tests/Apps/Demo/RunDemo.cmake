# Runs zetdraw-demo as a user would, at a small size, and checks what it prints and writes.
# cmake -DDEMO=<program> -DOUT=<directory> -P RunDemo.cmake
file(REMOVE_RECURSE "${OUT}")

# run_demo_with(<expected status> args...): sets `output` and `errors`.
function(run_demo_with expected)
    execute_process(COMMAND "${DEMO}" ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT status EQUAL expected)
        message(FATAL_ERROR "zetdraw-demo ${ARGN} exited with ${status}, not ${expected}\n${output}\n${errors}")
    endif()
    set(output "${output}" PARENT_SCOPE)
    set(errors "${errors}" PARENT_SCOPE)
endfunction()

# run_demo(args...): a run that writes its files and says nothing on standard error.
function(run_demo)
    run_demo_with(0 ${ARGN})
    if(NOT errors STREQUAL "")
        message(FATAL_ERROR "zetdraw-demo ${ARGN} wrote to standard error:\n${errors}")
    endif()
    set(output "${output}" PARENT_SCOPE)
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

run_demo(--out "${OUT}/both" --size 160x100)
expect_file("${OUT}/both/zetdraw-demo.glb" "676c5446") # "glTF"
expect_file("${OUT}/both/zetdraw-demo.png" "89504e47") # PNG signature
foreach(expected "Floor slab" "Wall with two windows" "Column" "Ramp block" "Ramp block, mirrored"
                 "Pedestal with ball" "Paved area outline" "Tesselator::tesselate" "ms"
                 "wrote ${OUT}/both/zetdraw-demo.glb" "wrote ${OUT}/both/zetdraw-demo.png \\(160x100")
    if(NOT output MATCHES "${expected}")
        message(FATAL_ERROR "the printout lacks \"${expected}\":\n${output}")
    endif()
endforeach()
if(output MATCHES "report:" OR output MATCHES "left out")
    message(FATAL_ERROR "the library reported a problem with the sample, or a back end left data out:\n${output}")
endif()

run_demo(--out=${OUT}/glb-only --only glb)
expect_file("${OUT}/glb-only/zetdraw-demo.glb" "676c5446")
if(EXISTS "${OUT}/glb-only/zetdraw-demo.png")
    message(FATAL_ERROR "--only glb wrote a picture")
endif()

# The statuses zetdraw-view gives the same failures: 2 for bad arguments, 4 for an output that cannot be made.
run_demo_with(2 --size 0x100)
file(WRITE "${OUT}/a-file" "")
run_demo_with(4 --out "${OUT}/a-file/below" --only glb)
if(NOT errors MATCHES "cannot make")
    message(FATAL_ERROR "an output directory that cannot be made is not reported:\n${errors}")
endif()
