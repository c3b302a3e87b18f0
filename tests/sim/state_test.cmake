# VELMSIM_STATE across processes: velmctl --simulate, run one after another
# and several at once, sees one board; a bad state file is reported and left
# as it is.
#   cmake -DEMULATOR=program -DVELMCTL=exe -DWORK=dir -P state_test.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(state board.state) # relative: Wine resolves it in WORK, as the shell does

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

# A missing file is the initial board; a write in one process is read in the next.
expect("the initial board" "0x23\n" read ec 0x60)
if(EXISTS ${WORK}/${state})
  message(FATAL_ERROR "a read created the state file")
endif()
expect("a duty write" "" write --yes ec 0x60 0x50)
expect("the duty in the next process" "0x50\n" read ec 0x60)
expect("a forced temperature" "" write --yes hwm 0 0x21 90)
expect("the forced temperature in the next process" "0x5a\n" read hwm 0 0x21)
set(velmctl_env --unset=VELMSIM_STATE)
velmctl(read ec 0x60)
if(NOT out STREQUAL "0x23\n")
  message(FATAL_ERROR "without VELMSIM_STATE a process starts afresh; read ${out}")
endif()

# A recording replays over a board taken in from the state file: a living
# register (0x20) and a fixed one (0x22).
file(WRITE ${WORK}/recording.jsonl
     "{\"recording\":1,\"time\":0,\"device\":\"hwm\",\"selectors\":{\"BANK\":0},\"first\":32,\"values\":[77,null,77]}\n")
set(velmctl_env VELMSIM_STATE=${state} VELMSIM_REPLAY=recording.jsonl)
velmctl(read hwm 0 0x20)
if(NOT out STREQUAL "0x4d\n")
  message(FATAL_ERROR "the recording was not replayed over the state file's board; read ${out}${err}")
endif()
# A replayed register is no host's write: a save made while replaying keeps
# nothing of it, so other processes see the board go on.
velmctl(write --yes ec 0x72 3)
unset(velmctl_env)
file(READ ${WORK}/${state} saved)
if(NOT status EQUAL 0 OR saved MATCHES "held hwm 0x20|reg hwm 0x0 0x2[02] ")
  message(FATAL_ERROR "a save while replaying (exit status ${status}${err}) holds the replayed register:\n${saved}")
endif()

# Processes at once: each write is serialised on the lock and none is lost.
set(writers)
foreach(i RANGE 1 6)
  math(EXPR index "0x70 + ${i}")
  list(APPEND writers COMMAND ${CMAKE_COMMAND} -E env VELMSIM_STATE=${state} ${EMULATOR} ${VELMCTL} --simulate
       write --yes ec ${index} ${i})
endforeach()
execute_process(${writers} WORKING_DIRECTORY ${WORK} RESULTS_VARIABLE statuses)
if(NOT statuses STREQUAL "0;0;0;0;0;0")
  message(FATAL_ERROR "concurrent writers exited with ${statuses}")
endif()
velmctl(dump ec)
if(NOT status EQUAL 0 OR NOT out MATCHES "\n70: [0-9a-f][0-9a-f] 01 02 03 04 05 06 ")
  message(FATAL_ERROR "a concurrent write was lost:\n${out}${err}")
endif()

# A file that cannot be parsed: said on every run, the initial board, and
# the file left as it is, writes included.
foreach(bad "not a board\n" "velmsim-state 1\ngeneration 3\nfan 0 lots\n")
  file(WRITE ${WORK}/${state} "${bad}")
  foreach(command "write;--yes;ec;0x60;0x10" "read;ec;0x60")
    velmctl(${command})
    if(NOT status EQUAL 0 OR NOT err MATCHES "^velmctl: --simulate: VELMSIM_STATE: board.state: .*; the file is left as it is")
      message(FATAL_ERROR "velmctl ${command} with a bad state file\nexit status ${status}\nstdout:\n${out}\nstderr:\n${err}")
    endif()
  endforeach()
  if(NOT out STREQUAL "0x23\n")
    message(FATAL_ERROR "a bad state file starts the initial board; read ${out}")
  endif()
  file(READ ${WORK}/${state} after)
  if(NOT after STREQUAL "${bad}")
    message(FATAL_ERROR "the bad state file was overwritten:\n${after}")
  endif()
endforeach()
