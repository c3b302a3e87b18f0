# The second process of the held-save test in state_test.cmake: once the
# first is held inside its save (the park file exists), a write must wait
# for the lock, give up after VELMSIM_STATE_LOCK_MS and fail naming the
# lock file; then the first is let go.
#   cmake -DEMULATOR=program -DVELMCTL=exe -DWORK=dir -P held_save.cmake
foreach(tenth RANGE 600)
  if(EXISTS ${WORK}/park)
    break()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
endforeach()
if(NOT EXISTS ${WORK}/park)
  message(FATAL_ERROR "the first process never reached its save")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env VELMSIM_STATE=board.state VELMSIM_STATE_LOCK_MS=300
                        ${EMULATOR} ${VELMCTL} --simulate write --yes ec 0x7b 8
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE ${WORK}/park)
string(FIND "${err}" "VELMSIM_STATE: board.state.lock stayed locked by another process for 300 ms; the call fails" at)
if(status EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "a write while another process held the lock\nexit status ${status}\nstderr:\n${err}")
endif()
