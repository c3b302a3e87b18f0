# velmctl --simulate against a state file, for the state file's tests:
# WORK is the folder the processes run in, state the file's name in it.

# velmctl --simulate ARGN with the state file, or with the environment
# velmctl_env when set (cmake -E env's NAME=VALUE, --unset=NAME); sets
# status, out and err.
function(velmctl)
  if(NOT DEFINED velmctl_env)
    set(velmctl_env VELMSIM_STATE=${state})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${velmctl_env} ${EMULATOR} ${VELMCTL} --simulate ${ARGN}
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(status "${status}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect what printed)
  velmctl(${ARGN})
  if(NOT status EQUAL 0 OR NOT out STREQUAL "${printed}")
    message(FATAL_ERROR "${what}: velmctl ${ARGN}\nexit status ${status}\nstdout:\n${out}\nstderr:\n${err}")
  endif()
endfunction()

# Waits, a minute at most, until a process held inside its save
# (VELMSIM_STATE_PARK=park) has made WORK/park; fails when none does.
function(wait_for_park)
  foreach(tenth RANGE 600)
    if(EXISTS ${WORK}/park)
      break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
  endforeach()
  if(NOT EXISTS ${WORK}/park)
    message(FATAL_ERROR "the first process never reached its save")
  endif()
endfunction()
