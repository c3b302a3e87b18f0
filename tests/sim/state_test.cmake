# VELMSIM_STATE across processes: velmctl --simulate, run one after another
# and several at once, sees one board; a process held inside its save keeps
# the others out; a bad state file is reported and left as it is, a bad
# number named with its line; a write whose save fails fails.
#   cmake -DEMULATOR=program -DVELMCTL=exe -DWORK=dir -P state_test.cmake
cmake_policy(SET CMP0007 NEW)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(state board.state) # relative: Wine resolves it in WORK, as the shell does

include(${CMAKE_CURRENT_LIST_DIR}/velmctl_state.cmake)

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

# One process held inside its save, the lock in hand: another waits a
# bounded time and fails (held_save.cmake); the first's write then lands.
file(REMOVE ${WORK}/park)
execute_process(COMMAND ${CMAKE_COMMAND} -E env VELMSIM_STATE=${state} VELMSIM_STATE_PARK=park ${EMULATOR} ${VELMCTL}
                        --simulate write --yes ec 0x7a 7
                COMMAND ${CMAKE_COMMAND} -DEMULATOR=${EMULATOR} -DVELMCTL=${VELMCTL} -DWORK=${WORK}
                        -P ${CMAKE_CURRENT_LIST_DIR}/held_save.cmake
                WORKING_DIRECTORY ${WORK} RESULTS_VARIABLE statuses ERROR_VARIABLE err)
if(NOT statuses STREQUAL "0;0")
  message(FATAL_ERROR "the held save (exit statuses ${statuses}):\n${err}")
endif()
velmctl(dump ec)
if(NOT status EQUAL 0 OR NOT out MATCHES "\n70: [0-9a-f][0-9a-f] 01 02 03 04 05 06 [0-9a-f][0-9a-f] [0-9a-f][0-9a-f] [0-9a-f][0-9a-f] 07 5d ")
  message(FATAL_ERROR "the held write was lost, or the one refused made:\n${out}${err}")
endif()

# A file that cannot be parsed: said on every run, the initial board, and
# the file left as it is; its writes fail, since they could not last.
foreach(bad "not a board\n" "velmsim-state 2\ngeneration 3\nfan 0 lots\n")
  file(WRITE ${WORK}/${state} "${bad}")
  foreach(command "write;--yes;ec;0x60;0x10" "read;ec;0x60")
    velmctl(${command})
    if(command MATCHES "^write" AND status EQUAL 0)
      message(FATAL_ERROR "a write to a board whose state file cannot be read succeeded:\n${err}")
    endif()
    if(NOT command MATCHES "^write" AND NOT status EQUAL 0)
      message(FATAL_ERROR "a read from a board whose state file cannot be read failed:\n${err}")
    endif()
    if(NOT err MATCHES "^velmctl: --simulate: VELMSIM_STATE: board.state: .*; the file is left as it is")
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

# A write whose save fails fails, says why, and is not found afterwards.
file(REMOVE ${WORK}/${state})
expect("a write before the failed save" "" write --yes ec 0x60 0x40)
file(MAKE_DIRECTORY ${WORK}/${state}.tmp) # the temporary file's name taken
velmctl(write --yes ec 0x60 0x11)
file(REMOVE_RECURSE ${WORK}/${state}.tmp)
if(status EQUAL 0 OR NOT err MATCHES "write_ec failed.*VELMSIM_STATE: cannot save board.state \\(error [0-9]+\\); the write is undone")
  message(FATAL_ERROR "a write whose save failed\nexit status ${status}\nstderr:\n${err}")
endif()
expect("the value before the failed save" "0x40\n" read ec 0x60)
# As root a folder is made read-only by its immutable flag, where it has one.
execute_process(COMMAND chattr +i ${WORK} RESULT_VARIABLE immutable OUTPUT_QUIET ERROR_QUIET)
if(immutable EQUAL 0)
  velmctl(write --yes ec 0x60 0x12)
  execute_process(COMMAND chattr -i ${WORK})
  if(status EQUAL 0 OR NOT err MATCHES "VELMSIM_STATE: cannot save board.state")
    message(FATAL_ERROR "a write into a read-only folder\nexit status ${status}\nstderr:\n${err}")
  endif()
  expect("the value before the read-only folder" "0x40\n" read ec 0x60)
endif()

# Bad numbers in a file that is otherwise whole, each named with its line.
set(good_head "velmsim-state 2\ngeneration 1\nseed 1\nclock-ms 0\nsaved-at 0\nticks 0\n")
# The default board profile's line, as a save of it writes it.
string(REGEX MATCH "board [^\n]+\n" board_line "${saved}")
set(good_rows "fan 0 2000\nfan 1 1340\ntemperature 0 38\ntemperature 1 45\ntemperature 2 48\ntemperature 3 39\ntemperature 4 44\n${board_line}")
set(cases
  "infinite rpm|${good_head}fan 0 inf\nfan 1 1340\n|line 7: fan 0 must be a finite decimal, not \"inf\""
  "nan celsius|${good_head}fan 0 2000\nfan 1 1340\ntemperature 0 nan\n|line 9: temperature 0 must be a finite decimal, not \"nan\""
  "a row twice|${good_head}${good_rows}temperature 0 38\n|line 15: temperature row 0 appears twice"
  "overflowing decimal|${good_head}fan 0 1e999\n|line 7: fan 0 must be a finite decimal, not \"1e999\""
  "a temperature out of range|${good_head}fan 0 2000\nfan 1 1340\ntemperature 0 1e308\n|line 9: temperature 0 1e308 is outside -273.15 to 1000"
  "a leading zero|velmsim-state 2\ngeneration 010\n|line 2: generation \"010\" has a leading zero"
  "a clock of 2^64-1|velmsim-state 2\ngeneration 1\nseed 1\nclock-ms 18446744073709551615\n|line 4: clock-ms 18446744073709551615 is beyond 9007199254740992"
  "a whole file|${good_head}${good_rows}end\n|"
  "ticks ahead of the clock|velmsim-state 2\ngeneration 1\nseed 1\nclock-ms 0\nsaved-at 0\nticks 5\n${good_rows}end\n|line 6: ticks 5 is beyond the board time (clock-ms / 100)"
  "cut inside its last number|${good_head}${good_rows}reg ec 0x0 0x72 0x3|the file ends before its end line: it was cut short"
  "missing rows|${good_head}fan 0 2000\ntemperature 0 38\n${board_line}end\n|fan row 1 is missing"
  "a hwm bank the board lacks|${good_head}${good_rows}reg hwm 0x10 0x0 0x1\nend\n|line 15: the A of hwm 0x10 is beyond 0xf")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 what)
  list(GET case 1 text)
  list(GET case 2 problem)
  file(WRITE ${WORK}/${state} "${text}")
  velmctl(read ec 0x60)
  if(problem STREQUAL "")
    if(NOT err STREQUAL "")
      message(FATAL_ERROR "${what}: a good file was refused: ${err}")
    endif()
    continue()
  endif()
  string(FIND "${err}" "VELMSIM_STATE: board.state: ${problem}; the file is left as it is" at)
  if(at EQUAL -1 OR NOT out STREQUAL "0x23\n")
    message(FATAL_ERROR "${what}: expected \"${problem}\"\nstdout:\n${out}\nstderr:\n${err}")
  endif()
endforeach()
