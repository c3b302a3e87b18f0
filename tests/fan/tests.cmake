# velmd's fan control: the controller core stepped by hand.
velm_add_test(fan_controller_tests SOURCES fan/controller_test.cpp LIBRARIES velmd_control_core)
