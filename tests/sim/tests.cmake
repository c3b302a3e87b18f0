# The simulated firmware on its own: what real WMI would accept and refuse,
# the living board through the control interface, and VELMSIM_STATE across
# velmctl processes.
velm_add_test(velmsim_firmware_tests SOURCES sim/firmware_test.cpp)
target_include_directories(velmsim_firmware_tests PRIVATE ${PROJECT_SOURCE_DIR}/sim)

# The living board, a process a test.
velm_add_test(velmsim_board_tests SOURCES sim/board_test.cpp)

add_test(NAME SimulatedFirmware.StateFile
  COMMAND ${CMAKE_COMMAND} -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR} -DVELMCTL=$<TARGET_FILE:velmctl>
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/state_test -P ${CMAKE_CURRENT_SOURCE_DIR}/sim/state_test.cmake)
velm_test_defaults(SimulatedFirmware.StateFile)
