# The second process of the held-save test in state_test.cmake: once the
# first is held inside its save (the park file exists), a write or a read
# must wait for the lock, give up after VELMSIM_STATE_LOCK_MS and fail
# naming the lock file; then the first is let go.
#   cmake -DEMULATOR=program -DVELMCTL=exe -DWORK=dir -P held_save.cmake
include(${CMAKE_CURRENT_LIST_DIR}/velmctl_state.cmake)
wait_for_park()
# A write, and a read too: what a process takes in from the file is read
# under the lock, or a save under way could be read half done or undone.
foreach(command "write;--yes;ec;0x7b;8" "read;ec;0x7a")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VELMSIM_STATE=board.state VELMSIM_STATE_LOCK_MS=300
                          ${EMULATOR} ${VELMCTL} --simulate ${command}
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # The message says the wait as it was.
  string(REGEX MATCH "VELMSIM_STATE: board.state.lock stayed locked by another process for ([0-9]+) ms; the call fails"
         said "${err}")
  if(status EQUAL 0 OR NOT said OR CMAKE_MATCH_1 LESS 300)
    file(REMOVE ${WORK}/park)
    message(FATAL_ERROR "velmctl ${command} while another process held the lock\nexit status ${status}\nstdout:\n${out}\nstderr:\n${err}")
  endif()
endforeach()
file(REMOVE ${WORK}/park)
