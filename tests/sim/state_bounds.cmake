# The field_bounds case of state_guard_test.cmake: each number of a state
# file at its bounds, taken and the board then written (a value a file may
# hold leaves the board usable), and one past them, refused naming its line.
# A case is "KEY|VALUE|PROBLEM": the line of KEY (or, for +KEY, a line added
# before the end) given VALUE; PROBLEM empty when the file is taken.

# A good file: the default board's rows as a save writes them, at values
# the cases then move one at a time.
expect("a save" "" write --yes ec 0x72 3)
file(STRINGS ${WORK}/${state} saved)
set(good "velmsim-state 2" "generation 1" "seed 1")
set(fans 0)
set(temperatures 0)
foreach(line IN LISTS saved)
  if(line MATCHES "^board ")
    list(APPEND good "${line}" "clock-ms 1000" "saved-at 0" "ticks 0")
  elseif(line MATCHES "^fan ")
    list(APPEND good "fan ${fans} 1000")
    math(EXPR fans "${fans} + 1")
  elseif(line MATCHES "^temperature ")
    list(APPEND good "temperature ${temperatures} 40")
    math(EXPR temperatures "${temperatures} + 1")
  endif()
endforeach()
list(APPEND good "end")
math(EXPR last_fan "${fans} - 1")
math(EXPR last_temperature "${temperatures} - 1")

set(not_decimal "must be a decimal whole number, not")
set(cases
    "generation|0|" "generation|-1|generation ${not_decimal} \"-1\"" "generation|9007199254740992|"
    "generation|9007199254740993|generation 9007199254740993 is beyond 9007199254740992"
    "seed|0|" "seed|-1|seed ${not_decimal} \"-1\"" "seed|4294967295|" "seed|4294967296|seed 4294967296 is beyond 4294967295"
    "clock-ms|0|" "clock-ms|-1|clock-ms ${not_decimal} \"-1\"" "clock-ms|9007199254740992|"
    "clock-ms|9007199254740993|clock-ms 9007199254740993 is beyond 9007199254740992"
    "saved-at|0|" "saved-at|-1|saved-at ${not_decimal} \"-1\"" "saved-at|9007199254740992|"
    "saved-at|9007199254740993|saved-at 9007199254740993 is beyond 9007199254740992"
    "ticks|0|" "ticks|-1|ticks ${not_decimal} \"-1\"" "ticks|10|"
    "ticks|11|ticks 11 is beyond the board time (clock-ms / 100)"
    "fan 0|0|" "fan 0|-1|fan 0 -1 is outside 0 to 65535" "fan 0|65535|" "fan 0|65536|fan 0 65536 is outside 0 to 65535"
    "temperature 0|-273.15|" "temperature 0|-273.16|temperature 0 -273.16 is outside -273.15 to 1000"
    "temperature 0|1000|" "temperature 0|1000.01|temperature 0 1000.01 is outside -273.15 to 1000"
    "fan ${last_fan}|1000|" "+fan ${fans}|1000|fan row ${fans} is beyond ${last_fan}"
    "+fan -1|1000|fan row ${not_decimal} \"-1\""
    "temperature ${last_temperature}|40|"
    "+temperature ${temperatures}|40|temperature row ${temperatures} is beyond ${last_temperature}"
    "+held hwm|0x0|" "+held hwm|-0x1|the held index must be 0x and hex digits, not \"-0x1\"" "+held ec|0xff|"
    "+held ec|0x100|the held index 0x100 is beyond 0xff")
# A register's A, B and value, by space: "SPACE|MAX A|MAX B|MAX VALUE|ONE PAST VALUE".
set(spaces "io|0xffff|0x0|0xff|0x100" "index-io|0xffff|0xff|0xff|0x100" "mem|0xffffffff|0x0|0xff|0x100"
           "pci|0xffff|0xfff|0xff|0x100" "msr|0xffffffff|0x0|0xffffffffffffffff|0x10000000000000000"
           "cpuid|0xffffffff|0x3|0xffffffff|0x100000000" "sio|0xff|0xff|0xff|0x100" "hwm|0xf|0xff|0xff|0x100"
           "ec|0xff|0xff|0xff|0x100")
foreach(space IN LISTS spaces)
  string(REPLACE "|" ";" space "${space}")
  list(GET space 0 name)
  list(GET space 1 max_a)
  list(GET space 2 max_b)
  list(GET space 3 max_value)
  list(GET space 4 past_value)
  math(EXPR past_a "${max_a} + 1" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR past_b "${max_b} + 1" OUTPUT_FORMAT HEXADECIMAL)
  string(TOLOWER "${past_a};${past_b}" past)
  list(GET past 0 past_a)
  list(GET past 1 past_b)
  set(hex "must be 0x and hex digits, not")
  list(APPEND cases "+reg ${name}|0x0 0x0 0x0|" "+reg ${name}|${max_a} ${max_b} ${max_value}|"
       "+reg ${name}|-0x1 0x0 0x0|the A of ${name} ${hex} \"-0x1\""
       "+reg ${name}|0x0 -0x1 0x0|the B of ${name} ${hex} \"-0x1\""
       "+reg ${name}|0x0 0x0 -0x1|the value of ${name} ${hex} \"-0x1\""
       "+reg ${name}|${past_a} 0x0 0x0|the A of ${name} ${past_a} is beyond ${max_a}"
       "+reg ${name}|0x0 ${past_b} 0x0|the B of ${name} ${past_b} is beyond ${max_b}")
  if(past_value STREQUAL "0x10000000000000000") # past 16 digits: no longer a number of the form
    list(APPEND cases "+reg ${name}|0x0 0x0 ${past_value}|the value of ${name} ${hex} \"${past_value}\"")
  else()
    list(APPEND cases "+reg ${name}|0x0 0x0 ${past_value}|the value of ${name} ${past_value} is beyond ${max_value}")
  endif()
endforeach()

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 key)
  list(GET case 1 value)
  list(GET case 2 problem)
  set(lines ${good})
  if(key MATCHES "^[+](.*)")
    list(LENGTH lines at)
    math(EXPR at "${at} - 1")
    list(INSERT lines ${at} "${CMAKE_MATCH_1} ${value}")
  else()
    list(FIND good "${key}" at) # a single line: KEY alone before its value
    if(at EQUAL -1)
      foreach(line IN LISTS good)
        if(line MATCHES "^${key} ")
          list(FIND good "${line}" at)
          break()
        endif()
      endforeach()
    endif()
    list(REMOVE_AT lines ${at})
    list(INSERT lines ${at} "${key} ${value}")
  endif()
  math(EXPR line_number "${at} + 1")
  string(REPLACE ";" "\n" text "${lines}")
  file(WRITE ${WORK}/${state} "${text}\n")
  if(problem STREQUAL "")
    velmctl(write --yes ec 0x72 4)
    if(NOT status EQUAL 0 OR NOT err STREQUAL "")
      fail("${key} ${value} at line ${line_number}: a file the reader takes left the board unwritable")
    endif()
    continue()
  endif()
  velmctl(read ec 0x60)
  string(FIND "${err}" "VELMSIM_STATE: board.state: line ${line_number}: ${problem}; the file is left as it is" found)
  if(found EQUAL -1)
    fail("${key} ${value} at line ${line_number}: expected \"line ${line_number}: ${problem}\"")
  endif()
endforeach()
