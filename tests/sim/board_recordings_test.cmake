# Every shipped board with a recording beside it (BOARD.json, BOARD.jsonl):
# the recording replays over the board's profile, so the registers it
# recorded are the profile's sensors, each read without a problem.
#   cmake -DEMULATOR=program -DVELMCTL=exe -DBOARDS=dir -P board_recordings_test.cmake
file(GLOB recordings ${BOARDS}/*.jsonl)
if(NOT recordings)
  message(FATAL_ERROR "no recording in ${BOARDS}")
endif()
foreach(recording IN LISTS recordings)
  string(REGEX REPLACE "\\.jsonl$" ".json" profile ${recording})
  foreach(replay "" ${recording})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env VELMSIM_BOARD=${profile} VELMSIM_REPLAY=${replay}
                            ${EMULATOR} ${VELMCTL} --simulate --json sensors
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR out MATCHES "\"value\":null")
      message(FATAL_ERROR "${profile} with VELMSIM_REPLAY=${replay}: exit status ${status}\n${out}${err}")
    endif()
    set(sensors_${replay} "${out}")
  endforeach()
  if(sensors_ STREQUAL sensors_${recording})
    message(FATAL_ERROR "${recording} changed no sensor of ${profile}:\n${sensors_}")
  endif()
endforeach()
