# velmd: in-process against the simulated firmware (reads, HTTP, service
# body), and velmd.exe with the real parts around it: Prometheus, promtool,
# headless Chromium, the JSON schema of the API, Wine's service manager.
if(NOT TARGET velmd)
  return()
endif()

add_library(velmd_test_support STATIC velmd/velmd_client.cpp)
target_link_libraries(velmd_test_support PUBLIC velm_test_support velmd_core PRIVATE velm_warnings)

velm_add_test(velmd_read_tests SOURCES velmd/velmd_read_test.cpp LIBRARIES velmd_test_support)
velm_add_test(velmd_http_tests SOURCES velmd/velmd_http_test.cpp LIBRARIES velmd_test_support)
velm_add_test(velmd_unit_tests SOURCES velmd/velmd_units_test.cpp LIBRARIES velmd_test_support shell32)
velm_add_test(velmd_service_tests SOURCES velmd/velmd_service_test.cpp LIBRARIES velmd_test_support)

if(NOT (CMAKE_HOST_UNIX AND CMAKE_CROSSCOMPILING_EMULATOR))
  return()
endif()
set(velmd_exe $<TARGET_FILE:velmd>)
find_program(VELMD_PYTHON python3 REQUIRED)

# The exit statuses docs/velmd.md lists, each with its message, before
# anything listens.
function(velmd_exe_test name status errors)
  add_test(NAME velmd_exe.${name}
    COMMAND ${CMAKE_COMMAND} -DSTATUS=${status} -DOUTPUT=.* -DERRORS=${errors}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/velmctl/expect_exit.cmake ${CMAKE_CROSSCOMPILING_EMULATOR} ${velmd_exe} ${ARGN})
  velm_test_defaults(velmd_exe.${name})
endfunction()
velmd_exe_test(version 0 "^$" --version)
velmd_exe_test(bad_option 2 "^velmd: unknown option \"--frobnicate\"" run --simulate --frobnicate)
velmd_exe_test(needs_a_board 2 "needs --profile FILE" run)
velmd_exe_test(remote_needs_allowing 2 "--allow-remote lets other machines connect"
  run --simulate --listen 0.0.0.0:0)
# With fan control too, before the control file is read or a child starts.
velmd_exe_test(remote_control_needs_allowing 2 "--allow-remote lets other machines connect"
  run --simulate --listen 0.0.0.0:0 --control /no-such-folder/fans.json)
velmd_exe_test(unreadable_profile 4 "--profile: /no-such-folder/board.json: the board profile cannot be read"
  run --profile /no-such-folder/board.json)
velmd_exe_test(malformed_profile 4 "--profile: [^\n]*broken_board\\.json:4:[0-9]+: "
  run --profile ${CMAKE_CURRENT_SOURCE_DIR}/velmd/broken_board.json)
velmd_exe_test(no_interface 3 "the firmware interface is not usable"
  run --profile ${PROJECT_SOURCE_DIR}/sim/boards/default.json)
velmd_exe_test(no_such_address 5 "no interface of this machine has the address 192\\.0\\.2\\.1:0"
  run --simulate --allow-remote --listen 192.0.2.1:0)
velmd_exe_test(service_outside_the_manager 6 "velmd service is for the service control manager"
  service --simulate)

# The real parts around velmd.exe, each on free loopback ports.
function(velmd_script_test name script)
  add_test(NAME velmd_${name} COMMAND ${VELMD_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/velmd/${script} ${ARGN})
  velm_test_defaults(velmd_${name} TIMEOUT 600)
endfunction()
velmd_script_test(port_in_use velmd_port_in_use_test.py ${CMAKE_CROSSCOMPILING_EMULATOR} ${velmd_exe})
velmd_script_test(ctrl_c velmd_ctrl_c_test.py ${CMAKE_CROSSCOMPILING_EMULATOR} ${velmd_exe})
velmd_script_test(prometheus velmd_prometheus_test.py ${CMAKE_CROSSCOMPILING_EMULATOR} ${velmd_exe}
  ${CMAKE_CURRENT_BINARY_DIR}/velmd_prometheus)
velmd_script_test(dashboard velmd_dashboard_test.py ${CMAKE_CROSSCOMPILING_EMULATOR} ${velmd_exe}
  ${CMAKE_CURRENT_BINARY_DIR}/velmd_dashboard)
velmd_script_test(api_schema velmd_api_test.py ${CMAKE_CROSSCOMPILING_EMULATOR} ${velmd_exe}
  ${PROJECT_SOURCE_DIR}/docs/velmd-api.schema.json)
velmd_script_test(wine_service velmd_wine_service_test.py ${VELM_WINE_LOADER} ${VELM_WINEARCH} ${velmd_exe}
  ${CMAKE_CURRENT_BINARY_DIR}/velmd_wine_service)
