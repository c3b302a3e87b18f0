# velmd's fan control: the controller core stepped by hand, and the control
# loop on the simulated board through the library on a stepped clock.
velm_add_test(fan_controller_tests SOURCES fan/controller_test.cpp LIBRARIES velmd_control_core)
velm_add_test(fan_board_control_tests SOURCES fan/board_control_test.cpp ${VELM_BOARD_PROFILE_SOURCES}
  LIBRARIES velmd_control velm_nlohmann_json)
