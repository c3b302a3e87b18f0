# The simulated firmware on its own: what real WMI would accept and refuse,
# the living board through the control interface, and VELMSIM_STATE across
# velmctl processes.
velm_add_test(velmsim_firmware_tests
  SOURCES sim/firmware_test.cpp sim/firmware_refusals_test.cpp sim/firmware_faults_test.cpp
          sim/firmware_methods_test.cpp sim/firmware_client.cpp)
target_include_directories(velmsim_firmware_tests PRIVATE ${PROJECT_SOURCE_DIR}/sim ${PROJECT_SOURCE_DIR})

# The living board, a process a test.
velm_add_test(velmsim_board_tests SOURCES sim/board_test.cpp)

add_test(NAME SimulatedFirmware.StateFile
  COMMAND ${CMAKE_COMMAND} -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR} -DVELMCTL=$<TARGET_FILE:velmctl>
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/state_test -P ${CMAKE_CURRENT_SOURCE_DIR}/sim/state_test.cmake)
velm_test_defaults(SimulatedFirmware.StateFile)

# The state file where it can go wrong, a case a test.
foreach(case IN ITEMS read_only_folder link held environment field_bounds)
  add_test(NAME SimulatedFirmware.StateFile.${case}
    COMMAND ${CMAKE_COMMAND} -DCASE=${case} -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR} -DVELMCTL=$<TARGET_FILE:velmctl>
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/state_guard_${case} -P ${CMAKE_CURRENT_SOURCE_DIR}/sim/state_guard_test.cmake)
  velm_test_defaults(SimulatedFirmware.StateFile.${case})
endforeach()

# Board profiles and faults by name, a process a test: some connect the library.
velm_add_test(velmsim_profile_tests SOURCES sim/profile_test.cpp LIBRARIES velmsim)
# The profile reader on its own, built in.
velm_add_test(velmsim_profile_reader_tests SOURCES sim/profile_reader_test.cpp ${VELM_BOARD_PROFILE_SOURCES}
  LIBRARIES velm_nlohmann_json)
target_include_directories(velmsim_profile_reader_tests PRIVATE ${PROJECT_SOURCE_DIR}/sim)
velm_add_test(velmsim_recording_reader_tests SOURCES sim/recording_reader_test.cpp ${PROJECT_SOURCE_DIR}/sim/board/replay.cpp
  ${PROJECT_SOURCE_DIR}/sim/board/json_document.cpp ${PROJECT_SOURCE_DIR}/sim/board/json_object_reader.cpp
  LIBRARIES velm_nlohmann_json)
target_include_directories(velmsim_recording_reader_tests PRIVATE ${PROJECT_SOURCE_DIR}/sim)

# The docs' board map against the default profile, so the two cannot drift.
add_test(NAME SimulatedFirmware.BoardMapIsTheDefaultProfile
  COMMAND ${CMAKE_COMMAND} -DPROFILE=${PROJECT_SOURCE_DIR}/sim/boards/default.json
          -DREADME=${PROJECT_SOURCE_DIR}/docs/simulated-board.md -P ${CMAKE_CURRENT_SOURCE_DIR}/sim/board_map_test.cmake)
velm_test_defaults(SimulatedFirmware.BoardMapIsTheDefaultProfile)

add_test(NAME SimulatedFirmware.BoardProfiles
  COMMAND ${CMAKE_COMMAND} -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR} -DVELMCTL=$<TARGET_FILE:velmctl>
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/board_profile_test
          -P ${CMAKE_CURRENT_SOURCE_DIR}/sim/board_profile_test.cmake)
velm_test_defaults(SimulatedFirmware.BoardProfiles)

# The ends of the memory and I/O spaces, through the library.
velm_add_test(velmsim_space_end_tests SOURCES sim/space_end_test.cpp)

# The board's files (state file, recording) through the control interface,
# a process a test; each sets the environment before its first call, so
# none goes through velm_add_test's main, which activates first.
velm_check_suites(sim/board_files_test.cpp)
add_executable(velmsim_board_files_tests sim/board_files_test.cpp)
target_link_libraries(velmsim_board_files_tests PRIVATE velmsim velm_warnings ${VELM_GTEST} ${VELM_GTEST_MAIN})
gtest_add_tests(TARGET velmsim_board_files_tests SOURCES sim/board_files_test.cpp TEST_LIST board_files_tests)
velm_test_defaults(${board_files_tests})

# The sensors' decoding on its own: the portable unit and the profile reader.
velm_add_test(velmsim_sensor_values_tests SOURCES sim/sensor_values_test.cpp ${VELM_BOARD_PROFILE_SOURCES}
  LIBRARIES velm_nlohmann_json)
target_include_directories(velmsim_sensor_values_tests PRIVATE ${PROJECT_SOURCE_DIR}/sim)

# The example notebook end to end across velmctl processes.
add_test(NAME SimulatedFirmware.ExampleNotebook
  COMMAND ${CMAKE_COMMAND} -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR} -DVELMCTL=$<TARGET_FILE:velmctl>
          -DPROFILE=${PROJECT_SOURCE_DIR}/sim/boards/example-notebook.json -DWORK=${CMAKE_CURRENT_BINARY_DIR}/notebook_test
          -P ${CMAKE_CURRENT_SOURCE_DIR}/sim/notebook_test.cmake)
velm_test_defaults(SimulatedFirmware.ExampleNotebook)

# The shipped boards' recordings replay over their profiles.
add_test(NAME SimulatedFirmware.BoardRecordings
  COMMAND ${CMAKE_COMMAND} -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR} -DVELMCTL=$<TARGET_FILE:velmctl>
          -DBOARDS=${PROJECT_SOURCE_DIR}/sim/boards -P ${CMAKE_CURRENT_SOURCE_DIR}/sim/board_recordings_test.cmake)
velm_test_defaults(SimulatedFirmware.BoardRecordings)

# The profile's schema: every shipped profile valid, and the schema and the
# reader agree on a table of good and bad profiles.  Debian's python3 and
# its python3-jsonschema, where they are.
find_program(VELM_SCHEMA_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(VELM_SCHEMA_PYTHON NAMES python3)
add_test(NAME SimulatedFirmware.ProfileSchema
  COMMAND ${VELM_SCHEMA_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/sim/profile_schema_test.py
          ${PROJECT_SOURCE_DIR}/sim/boards/board-profile.schema.json ${PROJECT_SOURCE_DIR}/sim/boards
          ${CMAKE_CURRENT_BINARY_DIR}/profile_schema_test "${CMAKE_CROSSCOMPILING_EMULATOR}" $<TARGET_FILE:velmctl>)
velm_test_defaults(SimulatedFirmware.ProfileSchema)
