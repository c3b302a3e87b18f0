# The simulated firmware on its own: what real WMI would accept and refuse,
# the living board through the control interface, and VELMSIM_STATE across
# velmctl processes.
add_executable(velmsim_smoke sim/firmware_smoke.cpp)
target_include_directories(velmsim_smoke PRIVATE ${PROJECT_SOURCE_DIR}/sim)
target_link_libraries(velmsim_smoke PRIVATE velmsim ole32 oleaut32 uuid wbemuuid)
add_test(NAME SimulatedFirmware.Smoke COMMAND velmsim_smoke)

# The living board, a process a test.
add_executable(velmsim_board_tests sim/board_test.cpp)
target_link_libraries(velmsim_board_tests PRIVATE velmsim ${VELM_GTEST} ${VELM_GTEST_MAIN})
gtest_add_tests(TARGET velmsim_board_tests SOURCES sim/board_test.cpp TEST_LIST board_tests)
set_tests_properties(${board_tests} PROPERTIES TIMEOUT 300)

add_test(NAME SimulatedFirmware.StateFile
  COMMAND ${CMAKE_COMMAND} -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR} -DVELMCTL=$<TARGET_FILE:velmctl>
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/state_test -P ${CMAKE_CURRENT_SOURCE_DIR}/sim/state_test.cmake)
set_tests_properties(SimulatedFirmware.StateFile PROPERTIES TIMEOUT 300)
