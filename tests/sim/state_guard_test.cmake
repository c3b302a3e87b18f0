# VELMSIM_STATE where it can go wrong, one case a test (CASE):
#   read_only_folder  a folder the lock file cannot be made in gives the
#                     file's values, and a write fails saying why
#   link              a state file that is a symbolic link is saved through it,
#                     under its target's lock
#   held              a lock held by a stopped process: each command waits
#                     once, at most the lock time plus a second
#   held_commands     (the second process of held)
#   environment       every VELMSIM_STATE_LOCK_MS is used or refused with a message
#   field_bounds      every number of the file at its bounds and one past them:
#                     taken, and the board then written, or refused naming its line
#   cmake -DCASE=case -DEMULATOR=program -DVELMCTL=exe -DWORK=dir -P state_guard_test.cmake
cmake_policy(SET CMP0007 NEW)
set(state board.state) # relative: Wine resolves it in WORK, as the shell does
include(${CMAKE_CURRENT_LIST_DIR}/velmctl_state.cmake)

function(fail what)
  message(FATAL_ERROR "${what}: velmctl exit status ${status}\nstdout:\n${out}\nstderr:\n${err}")
endfunction()

if(NOT CASE STREQUAL "held_commands")
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
endif()

if(CASE STREQUAL "read_only_folder")
  expect("a write before the folder is made read-only" "" write --yes ec 0x60 0x50)
  file(REMOVE ${WORK}/${state}.lock)
  # As root a folder is read-only by its immutable flag alone; undone
  # before anything can fail.
  execute_process(COMMAND chattr +i ${WORK} RESULT_VARIABLE immutable ERROR_VARIABLE why)
  if(NOT immutable EQUAL 0)
    message(FATAL_ERROR "chattr +i ${WORK} failed: ${why}")
  endif()
  velmctl(read ec 0x60)
  set(read_status ${status})
  set(read_out "${out}")
  set(read_err "${err}")
  velmctl(write --yes ec 0x60 0x12)
  execute_process(COMMAND chattr -i ${WORK})
  if(NOT read_status EQUAL 0 OR NOT read_out STREQUAL "0x50\n")
    message(FATAL_ERROR "a read in a read-only folder gave another board than the file's: exit status "
                        "${read_status}\nstdout:\n${read_out}\nstderr:\n${read_err}")
  endif()
  if(status EQUAL 0 OR NOT err MATCHES "VELMSIM_STATE: cannot open the lock file board.state.lock \\(error [0-9]+\\)")
    fail("a write in a read-only folder")
  endif()
  expect("the file's value after the refused write" "0x50\n" read ec 0x60)

elseif(CASE STREQUAL "link")
  file(MAKE_DIRECTORY ${WORK}/boards)
  set(velmctl_env VELMSIM_STATE=boards/real.state)
  expect("a write to the link's target" "" write --yes ec 0x60 0x50)
  file(CREATE_LINK boards/real.state ${WORK}/${state} SYMBOLIC)
  unset(velmctl_env)
  expect("a write through the link" "" write --yes ec 0x60 0x44)
  if(NOT IS_SYMLINK ${WORK}/${state})
    message(FATAL_ERROR "the save replaced the link ${state} with a file")
  endif()
  if(EXISTS ${WORK}/${state}.lock)
    message(FATAL_ERROR "the write through the link took a lock of its own, not its target's")
  endif()
  set(velmctl_env VELMSIM_STATE=boards/real.state)
  expect("the link's target after the write" "0x44\n" read ec 0x60)

elseif(CASE STREQUAL "held")
  expect("a board in the file" "" write --yes ec 0x60 0x50)
  file(REMOVE ${WORK}/park)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VELMSIM_STATE=${state} VELMSIM_STATE_PARK=park ${EMULATOR}
                          ${VELMCTL} --simulate write --yes ec 0x7a 7
                  COMMAND ${CMAKE_COMMAND} -DCASE=held_commands -DEMULATOR=${EMULATOR} -DVELMCTL=${VELMCTL}
                          -DWORK=${WORK} -P ${CMAKE_CURRENT_LIST_FILE}
                  WORKING_DIRECTORY ${WORK} RESULTS_VARIABLE statuses ERROR_VARIABLE err)
  if(NOT statuses STREQUAL "0;0")
    message(FATAL_ERROR "the held lock (exit statuses ${statuses}):\n${err}")
  endif()

elseif(CASE STREQUAL "held_commands")
  wait_for_park()
  set(lock_ms 2000)
  # The same command against a free file: what the process takes without waiting.
  function(elapsed_ms out_variable)
    string(TIMESTAMP start "%s%f")
    velmctl(${ARGN})
    string(TIMESTAMP end "%s%f")
    math(EXPR ms "(${end} - ${start}) / 1000")
    set(${out_variable} ${ms} PARENT_SCOPE)
    set(status "${status}" PARENT_SCOPE)
    set(out "${out}" PARENT_SCOPE)
    set(err "${err}" PARENT_SCOPE)
  endfunction()
  foreach(command "read;ec;0x60" "write;--yes;ec;0x61;0x20" "dump;ec")
    set(velmctl_env VELMSIM_STATE=free.state)
    elapsed_ms(free_ms ${command})
    set(velmctl_env VELMSIM_STATE=${state} VELMSIM_STATE_LOCK_MS=${lock_ms})
    elapsed_ms(held_ms ${command})
    math(EXPR allowed_ms "${free_ms} + ${lock_ms} + 1000")
    string(REGEX MATCH "board.state.lock stayed locked by another process for ([0-9]+) ms; the call fails" said "${err}")
    set(waited_ms "${CMAKE_MATCH_1}")
    math(EXPR longest_wait_ms "${lock_ms} + 1000")
    if(status EQUAL 0 OR NOT said OR waited_ms LESS lock_ms OR waited_ms GREATER longest_wait_ms
       OR held_ms GREATER allowed_ms)
      file(REMOVE ${WORK}/park)
      fail("velmctl ${command} against a stopped lock holder took ${held_ms} ms (${free_ms} ms against a free file, "
           "at most ${allowed_ms} ms allowed) and said it waited ${waited_ms} ms")
    endif()
    message(STATUS "velmctl ${command}: ${held_ms} ms against the held lock, ${free_ms} ms against a free file")
  endforeach()
  file(REMOVE ${WORK}/park)

elseif(CASE STREQUAL "environment")
  # "value|what is said, empty when the value is used"
  set(refused "must be a whole number of milliseconds from 0 to 600000")
  set(cases "0|" "600000|" "1|" "600001|${refused}" "-1|${refused}" "+5|${refused}" "0x10|${refused}"
            "5ms|${refused}" " 5|${refused}" "99999999999999999999|${refused}" "1e3|${refused}")
  foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 value)
    list(GET case 1 problem)
    set(velmctl_env VELMSIM_STATE=${state} "VELMSIM_STATE_LOCK_MS=${value}")
    velmctl(read ec 0x60)
    if(problem STREQUAL "")
      if(NOT status EQUAL 0 OR NOT out STREQUAL "0x23\n" OR NOT err STREQUAL "")
        fail("VELMSIM_STATE_LOCK_MS=\"${value}\" was not taken")
      endif()
      continue()
    endif()
    string(FIND "${err}" "velmctl: --simulate: VELMSIM_STATE_LOCK_MS=${value}: ${problem}; every call fails" at)
    if(status EQUAL 0 OR at EQUAL -1 OR NOT out STREQUAL "")
      fail("VELMSIM_STATE_LOCK_MS=\"${value}\" was not refused with its reason")
    endif()
  endforeach()

elseif(CASE STREQUAL "field_bounds")
  include(${CMAKE_CURRENT_LIST_DIR}/state_bounds.cmake)

else()
  message(FATAL_ERROR "no case ${CASE}")
endif()
