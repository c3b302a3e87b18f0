# velmd's fan control: the controller core stepped by hand, the control loop
# on the simulated board through the library on a stepped clock, the control
# file's mistakes, the steering over HTTP, and velmd across processes on a
# board shared through a state file with velmctl.
velm_add_test(fan_controller_tests SOURCES fan/controller_test.cpp LIBRARIES velmd_control_core)
velm_add_test(fan_board_control_tests SOURCES fan/board_control_test.cpp ${VELM_BOARD_PROFILE_SOURCES}
  LIBRARIES velmd_control velm_nlohmann_json)
velm_add_test(fan_control_file_tests SOURCES fan/control_file_test.cpp LIBRARIES velmd_core)

# The service body in-process: it sets the board's files before its first
# call, so it does not go through velm_add_test's main, which activates first.
velm_check_suites(fan/service_control_test.cpp)
add_executable(fan_service_control_tests fan/service_control_test.cpp)
target_link_libraries(fan_service_control_tests PRIVATE velmd_core velm_warnings ${VELM_GTEST} ${VELM_GTEST_MAIN})
add_dependencies(fan_service_control_tests velmctl velmd)
gtest_add_tests(TARGET fan_service_control_tests SOURCES fan/service_control_test.cpp TEST_LIST fan_service_tests)
set_tests_properties(${fan_service_tests} PROPERTIES ENVIRONMENT VELM_BOARDS=${PROJECT_SOURCE_DIR}/sim/boards)
velm_test_defaults(${fan_service_tests})

if(CMAKE_HOST_UNIX AND CMAKE_CROSSCOMPILING_EMULATOR)
  foreach(scenario kill_child ctrl_c restart_limit new_control_file steering dry_run hung_child)
    add_test(NAME fan_hand_back.${scenario}
      COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/fan/hand_back_test.sh ${scenario} ${CMAKE_CROSSCOMPILING_EMULATOR}
              $<TARGET_FILE:velmd> $<TARGET_FILE:velmctl> ${CMAKE_CURRENT_BINARY_DIR}/fan_hand_back_${scenario}
              ${PROJECT_SOURCE_DIR}/sim/boards/example-desktop.json)
    velm_test_defaults(fan_hand_back.${scenario})
  endforeach()
endif()
