# The example notebook brought up end to end, across velmctl processes: its
# profile checks, sensors show its values, a duty written by one process
# is seen by the next through VELMSIM_STATE, and its zero-rpm fan stands
# still and is saved.
#   cmake -DEMULATOR=program -DVELMCTL=exe -DPROFILE=file -DWORK=dir -P notebook_test.cmake
cmake_policy(SET CMP0007 NEW)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(state board.state)
include(${CMAKE_CURRENT_LIST_DIR}/velmctl_state.cmake)
set(velmctl_env VELMSIM_STATE=${state} VELMSIM_BOARD=${PROFILE})

function(expect_match what pattern)
  velmctl(${ARGN})
  if(NOT status EQUAL 0 OR NOT out MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: velmctl ${ARGN}\nexit status ${status}\nstdout:\n${out}\nstderr:\n${err}")
  endif()
endfunction()

execute_process(COMMAND ${EMULATOR} ${VELMCTL} profile check ${PROFILE} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "board profile \"example-notebook\" .*: 2 temperatures, 2 fans, 1 voltages")
  message(FATAL_ERROR "profile check: exit status ${status}\n${out}${err}")
endif()

# Temperatures move by the degree and fans jitter while a process starts: the
# patterns allow for it; the standing fan reads 0 exactly.  Redirected, lines
# end in CR LF.
set(nl "\r?\n")
expect_match("the notebook's sensors"
  "^example-notebook${nl}Adapter: simulated board, Example Example notebook \\(embedded controller\\)${nl}\
CPU:      \\+5[0-9]\\.0°C  \\(high = \\+90\\.0°C, crit = \\+100\\.0°C\\)${nl}\
GPU:      \\+4[0-9]\\.0°C  \\(high = \\+87\\.0°C, crit = \\+95\\.0°C\\)${nl}\
CPU fan:  2[0-9][0-9][0-9] RPM${nl}\
GPU fan:  0 RPM${nl}\
battery:  \\+11\\.5[0-9][0-9] V  \\(min = \\+10\\.800 V\\)${nl}$" sensors)
expect_match("both fans in the firmware's hands" "GPU fan:  automatic, duty 255 \\(0 %\\), 0 RPM${nl}$" fan)

# The GPU fan's inverted duty: raw 40 of 200 asks for 80 %.  The save holds
# the standing fan's 0 rpm.
expect_match("a duty write" "^$" write --yes ec 0x94 40)
file(READ ${WORK}/${state} saved)
if(NOT saved MATCHES "\nfan 1 0\n" OR NOT saved MATCHES "\nreg ec 0x0 0x94 0x28\n")
  message(FATAL_ERROR "the save lacks the standing fan or the duty:\n${saved}")
endif()
expect_match("the duty's effect in the next process" "GPU fan:  manual, duty 40 \\(80 %\\), [1-9][0-9]* RPM${nl}$" fan)

expect_match("the fan handed back" "^$" --yes fan "GPU fan" automatic)
expect_match("back in the firmware's hands in the next process" "GPU fan:  automatic, duty 255 \\(0 %\\), " fan)
