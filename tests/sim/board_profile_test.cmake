# VELMSIM_BOARD across velmctl processes: a profile that cannot be used is a
# set-up error named with its place; another profile is the board, with its
# recordings; a state file of another profile is reported, not mixed in.
#   cmake -DEMULATOR=program -DVELMCTL=exe -DWORK=dir -P board_profile_test.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# velmctl --simulate ARGN in the environment env (cmake -E env's NAME=VALUE).
function(velmctl)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${EMULATOR} ${VELMCTL} --simulate ${ARGN}
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(status "${status}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect what want_status out_regex err_regex)
  velmctl(${ARGN})
  if(NOT status EQUAL want_status OR NOT out MATCHES "${out_regex}" OR NOT err MATCHES "${err_regex}")
    message(FATAL_ERROR
            "${what}: ${env} velmctl --simulate ${ARGN}\nexit status ${status}\nstdout:\n${out}\nstderr:\n${err}")
  endif()
endfunction()

file(WRITE ${WORK}/bad.json [[{"velmsim-board": 1, "identification": {"maker": "m", "product": "p", "bios": "b"},
  "name": "bad", "colour": 1}]])
set(env VELMSIM_BOARD=bad.json)
expect("a bad profile" 4 "^$"
       "^velmctl: --simulate: VELMSIM_BOARD=bad.json:2:18: unknown key \"colour\" in the profile\n$" probe)
set(env VELMSIM_BOARD=missing.json)
expect("a missing profile" 4 "^$" "VELMSIM_BOARD=missing.json: the board profile cannot be read" probe)

file(WRITE ${WORK}/elsewhere.json [[{"velmsim-board": 1, "name": "elsewhere",
  "identification": {"maker": "Other", "product": "Board 2", "bios": "2.0"},
  "fans": [{"label": "pump", "duty": {"space": "ec", "register": "0xa0", "max": 255, "initial": 160},
            "speed": [{"space": "ec", "register": "0xa4", "encoding": "rpm-le"}], "rpm": [800, 3800], "lag": 1}],
  "temperatures": [{"label": "water", "space": "ec", "register": "0xb0", "celsius": 31, "fan": "pump", "lag": 4}]}]])
set(env VELMSIM_BOARD=elsewhere.json)
expect("another profile's report" 0 "\nboard: simulated \\(velmsim.dll\\), profile elsewhere\nboard maker: Other\n"
       "^$" report)
expect("another profile's sensors" 0
       "^elsewhere\nAdapter: simulated board, Other Board 2\nwater:  \\+31.0.*C\npump:   2682 RPM\n$" "^$" sensors)
expect("another profile's duty" 0 "^0xa0\n$" "^$" read ec 0xa0)

# A recording replays over any profile's board.
file(WRITE ${WORK}/recording.jsonl
     "{\"recording\":1,\"time\":0,\"device\":\"ec\",\"selectors\":{\"BANK\":0},\"first\":176,\"values\":[77]}\n")
set(env VELMSIM_BOARD=elsewhere.json VELMSIM_REPLAY=recording.jsonl)
expect("a recording over another profile" 0 "^0x4d\n$" "^$" read ec 0xb0)

# A recording names the profile it was made on; over another, it is replayed and said so.
set(env VELMSIM_BOARD=elsewhere.json)
expect("a recording on another profile" 0 "" "^$" monitor --count 1 --record named.jsonl ec --range 0xb0-0xb0)
file(READ ${WORK}/named.jsonl named)
if(NOT named MATCHES "\"board\":\"elsewhere\"")
  message(FATAL_ERROR "the recording does not name its profile:\n${named}")
endif()
set(env VELMSIM_REPLAY=named.jsonl)
expect("a recording over the default board" 0 "^0x[0-9a-f]+\n$"
       "^velmctl: --simulate: VELMSIM_REPLAY=named.jsonl: recorded on the board profile \"elsewhere\", replayed over \"default\"\n$"
       read ec 0xb0)

# --simulate --profile FILE: FILE is the simulated board, never a map over another.
set(env "")
expect("a profile as the simulated board" 0 "^elsewhere\nAdapter: simulated board, Other Board 2\nwater: +\\+31.0.*C\n" "^$"
       --profile elsewhere.json sensors)
set(env VELMSIM_BOARD=bad.json)
expect("a profile beside another board" 4 "^$" "--profile elsewhere.json and VELMSIM_BOARD=bad.json name two boards"
       --profile elsewhere.json sensors)

# A state file saved with the default board, read by a process of another profile.
set(env VELMSIM_STATE=board.state)
expect("a write on the default board" 0 "^$" "^$" write --yes ec 0x60 0x50)
file(READ ${WORK}/board.state saved)
if(NOT saved MATCHES "\nboard default 0x[0-9a-f]+\n")
  message(FATAL_ERROR "the state file does not name its profile:\n${saved}")
endif()
set(env VELMSIM_STATE=board.state VELMSIM_BOARD=elsewhere.json)
expect("a state file of another profile" 0 "^0xa0\n$"
       "VELMSIM_STATE: board.state: line [0-9]+: saved with the board profile \"default\", which is not this process.s"
       read ec 0xa0)
file(READ ${WORK}/board.state after)
if(NOT after STREQUAL saved)
  message(FATAL_ERROR "the state file of another profile was changed:\n${after}")
endif()
set(env VELMSIM_STATE=board.state)
expect("the state file's own profile" 0 "^0x50\n$" "^$" read ec 0x60)
