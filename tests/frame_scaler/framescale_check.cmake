# Runs the framescale tool on a small raw frame: identity copy, a nearest shrink,
# the exit status of a refused Process and of bad arguments.
# Expects TOOL (the program), WORK (a scratch folder) and optionally EMULATOR.
file(MAKE_DIRECTORY ${WORK})
# 4 x 3 pixels, top row first; printable bytes so the frame can be written as text.
set(frame "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuv")
file(WRITE ${WORK}/in.bgra "${frame}")

function(run_tool result output)
  execute_process(COMMAND ${EMULATOR} ${TOOL} ${ARGN}
    INPUT_FILE ${WORK}/in.bgra OUTPUT_FILE ${WORK}/${output} ERROR_VARIABLE errors RESULT_VARIABLE status)
  set(${result} ${status} PARENT_SCOPE)
endfunction()

run_tool(status copy.bgra --size 4x3 --modes 0,0 --extents 4,3,4,3 --offset 0,0 --out-size 4x3 - -)
file(READ ${WORK}/copy.bgra copied)
if(NOT status EQUAL 0 OR NOT copied STREQUAL frame)
  message(FATAL_ERROR "identity: status ${status}, output '${copied}'")
endif()

# Halving with nearest takes pixel (1, 1) of every 2 x 2 block ("UVWX", "cdef"),
# and the wider destination keeps its fill outside the covered 2 x 1 block.
run_tool(status half.bgra --size 4x3 --modes 0,0 --extents 2,1.5,4,3 --offset 0,0 --out-size 3x2 --fill 0x2e2e2e2e - -)
file(READ ${WORK}/half.bgra halved)
if(NOT status EQUAL 0 OR NOT halved STREQUAL "UVWXcdef................")
  message(FATAL_ERROR "halving: status ${status}, output '${halved}'")
endif()

run_tool(status refused.bgra --size 4x3 --modes 9,0 --extents 4,3,4,3 --offset 0,0 --out-size 2x1 --fill 0x41424344 - -)
file(READ ${WORK}/refused.bgra refused)
if(NOT status EQUAL 3 OR NOT refused STREQUAL "DCBADCBA")
  message(FATAL_ERROR "refused Process: status ${status}, output '${refused}'")
endif()

foreach(bad "--size;4y3" "--modes;1" "--extents;1,2,3" "--offset;a,b" "--fill;0x1ffffffff")
  set(args --size 4x3 --modes 0,0 --extents 4,3,4,3 --offset 0,0 --out-size 4x3)
  list(GET bad 0 option)
  list(GET bad 1 value)
  list(FIND args ${option} at)
  if(at EQUAL -1)
    list(APPEND args ${option} ${value})
  else()
    math(EXPR valueAt "${at} + 1")
    list(REMOVE_AT args ${valueAt})
    list(INSERT args ${valueAt} ${value})
  endif()
  run_tool(status bad.bgra ${args} - -)
  if(NOT status EQUAL 2)
    message(FATAL_ERROR "bad ${option} ${value}: status ${status}")
  endif()
endforeach()
