# velmctl: its core in-process against the simulated firmware and against
# Wine's own WMI; the executable itself for the exit status and the demo.

# The JSON output is checked by nlohmann's JSON parser.
add_library(velmctl_test_support STATIC velmctl/json_lines.cpp velmctl/run_velmctl.cpp velmctl/tables.cpp)
target_link_libraries(velmctl_test_support PUBLIC velm_test_support velmctl_core PRIVATE velm_warnings)
target_link_libraries(velmctl_test_support PUBLIC velm_nlohmann_json)

velm_add_test(velmctl_tests
  SOURCES velmctl/velmctl_test.cpp LIBRARIES velmctl_test_support)
# The device and space tables against the library's operation list.
velm_add_test(velmctl_devices_tests
  SOURCES velmctl/velmctl_devices_test.cpp LIBRARIES velmctl_test_support)
target_include_directories(velmctl_devices_tests PRIVATE ${PROJECT_SOURCE_DIR})
velm_add_test(velmctl_dump_tests
  SOURCES velmctl/velmctl_dump_test.cpp LIBRARIES velmctl_test_support)
velm_add_test(velmctl_output_tests
  SOURCES velmctl/velmctl_output_test.cpp LIBRARIES velmctl_test_support)
velm_add_test(velmctl_sensors_tests
  SOURCES velmctl/velmctl_sensors_test.cpp LIBRARIES velmctl_test_support)
velm_add_test(velmctl_boards_tests
  SOURCES velmctl/velmctl_boards_test.cpp LIBRARIES velmctl_test_support)
# The shipped boards beside the tests that load them.
file(GLOB velm_shipped_boards CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/sim/boards/*.json)
foreach(board IN LISTS velm_shipped_boards)
  get_filename_component(board_name ${board} NAME)
  configure_file(${board} ${CMAKE_BINARY_DIR}/bin/boards/${board_name} COPYONLY)
endforeach()
velm_add_test(velmctl_monitor_tests
  SOURCES velmctl/velmctl_monitor_test.cpp LIBRARIES velmctl_test_support)
# The monitor tests' second process: velmctl on a board of its own.
add_executable(velmctl_stepped velmctl/velmctl_stepped.cpp ${PROJECT_SOURCE_DIR}/tools/velmctl/console_and_clock.cpp)
target_link_libraries(velmctl_stepped PRIVATE velmctl_test_support velm_warnings)
if(MINGW)
  target_link_options(velmctl_stepped PRIVATE -municode)
endif()
add_dependencies(velmctl_monitor_tests velmctl_stepped)
velm_add_test(velmctl_system_wmi_tests SYSTEM_WMI
  SOURCES velmctl/velmctl_system_wmi_test.cpp LIBRARIES velmctl_test_support)

# Runs velmctl.exe and checks its exit status, its output and its errors.
function(velmctl_exe_test name status output errors)
  add_test(NAME velmctl_exe.${name}
    COMMAND ${CMAKE_COMMAND} -DSTATUS=${status} -DOUTPUT=${output} -DERRORS=${errors}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/velmctl/expect_exit.cmake
            ${CMAKE_CROSSCOMPILING_EMULATOR} ${ARGN})
  velm_test_defaults(velmctl_exe.${name})
endfunction()
set(velmctl_exe $<TARGET_FILE:velmctl>)
velmctl_exe_test(not_supported 3 "^not supported" "" ${velmctl_exe} probe)
velmctl_exe_test(simulated 0 "^supported" "" ${velmctl_exe} --simulate probe)
velmctl_exe_test(bad_arguments 2 "^$" "" ${velmctl_exe} read hwm 0)
velmctl_exe_test(version 0 "^velmctl ${PROJECT_VERSION}.*VELM_WMI.dll: " "" ${velmctl_exe} --version)
# Redirected output has no one to ask: a write needs --yes.
velmctl_exe_test(write_needs_yes 2 "^$" "needs --yes" ${velmctl_exe} --simulate write ec 0x60 1)
velmctl_exe_test(write_with_yes 0 "^0x01" "" ${velmctl_exe} --simulate --yes --read-back write ec 0x60 1)

# Redirected output ends its lines in CR LF, on stdout and stderr alike.
add_test(NAME velmctl_exe.line_ends
  COMMAND ${CMAKE_COMMAND} -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR} -DVELMCTL=${velmctl_exe}
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/line_ends -P ${CMAKE_CURRENT_SOURCE_DIR}/velmctl/line_ends.cmake)
velm_test_defaults(velmctl_exe.line_ends)

# velmctl.exe in a folder without velmsim.dll: a set-up error that names the file.
set(velmctl_alone ${CMAKE_CURRENT_BINARY_DIR}/velmctl_alone)
add_custom_command(OUTPUT ${velmctl_alone}/velmctl.exe
  COMMAND ${CMAKE_COMMAND} -E make_directory ${velmctl_alone}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:velmctl> $<TARGET_FILE:VELM_WMI> ${velmctl_alone}
  DEPENDS velmctl VELM_WMI)
add_custom_target(velmctl_alone ALL DEPENDS ${velmctl_alone}/velmctl.exe)
velmctl_exe_test(missing_simulation 4 "^$" "velmsim.dll, which cannot be loaded: .*\\(error 126\\)"
  ${velmctl_alone}/velmctl.exe --simulate probe)

# Text beyond Latin-1 arrives whole, redirected as UTF-8: an argument's
# Arabic-Indic digit in the error, a path of Cyrillic letters in a problem
# message, and a kit in a folder of Cyrillic letters in --version and in a
# --json report that ends as a whole object.  Wine reads arguments and paths
# in the Unix locale's encoding: a UTF-8 one for these.
set(velmctl_cyrillic ${CMAKE_CURRENT_BINARY_DIR}/velmctl_кит)
add_custom_command(OUTPUT ${velmctl_cyrillic}/velmctl.exe
  COMMAND ${CMAKE_COMMAND} -E make_directory ${velmctl_cyrillic}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:velmctl> $<TARGET_FILE:VELM_WMI> $<TARGET_FILE:velmsim>
          $<TARGET_FILE_DIR:velmsim>/velmsim.manifest ${velmctl_cyrillic}
  DEPENDS velmctl VELM_WMI velmsim)
add_custom_target(velmctl_cyrillic ALL DEPENDS ${velmctl_cyrillic}/velmctl.exe)
velmctl_exe_test(non_latin_argument 2 "^$" "INDEX must be a number from 0 to 0xff \\(decimal or 0x-hex\\), not \"٣\"\r?\n$"
  ${velmctl_exe} read ec ٣)
velmctl_exe_test(non_latin_problem 4 "^$" "cannot write the recording /no-such-folder/кит/r\\.jsonl\r?\n$"
  ${velmctl_exe} monitor --count 1 --record /no-such-folder/кит/r.jsonl hwm 0)
velmctl_exe_test(non_latin_kit 0 "velmctl_кит.VELM_WMI\\.dll\\)\r?\n$" "^$" ${velmctl_cyrillic}/velmctl.exe --version)
velmctl_exe_test(non_latin_report 0 "velmctl_кит.*\\]}\r?\n$" "" ${velmctl_cyrillic}/velmctl.exe --simulate --json report)
# A character of two UTF-16 units whose first is the last unit of the
# error stream's 4096-unit buffer (after the 64 of the message before the
# argument) still arrives as one character.
string(REPEAT a 4031 filler)
velmctl_exe_test(non_latin_pair_at_buffer_end 2 "^$" "not \"a+𝟘\"\r?\n$" ${velmctl_exe} read ec ${filler}𝟘)
set_tests_properties(velmctl_exe.non_latin_argument velmctl_exe.non_latin_problem velmctl_exe.non_latin_kit
  velmctl_exe.non_latin_report velmctl_exe.non_latin_pair_at_buffer_end PROPERTIES ENVIRONMENT LC_ALL=C.UTF-8)
# Output that cannot be written is a failure, said on stderr, and stops a
# monitor that would otherwise sample for ever.
if(CMAKE_HOST_UNIX AND CMAKE_CROSSCOMPILING_EMULATOR AND EXISTS /dev/full)
  add_test(NAME velmctl_exe.output_fails
    COMMAND ${CMAKE_COMMAND} -DSTATUS=4 -DOUTPUT=^$ "-DERRORS=velmctl: the output could not be written \\(error [0-9]+\\)"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/velmctl/expect_exit.cmake
            sh -c "exec \"$@\" >/dev/full" sh ${CMAKE_CROSSCOMPILING_EMULATOR} ${velmctl_exe} --simulate monitor
            --interval 10 hwm 0)
  velm_test_defaults(velmctl_exe.output_fails)
endif()

if(CMAKE_HOST_UNIX AND CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME velmctl_demo
    COMMAND sh ${PROJECT_SOURCE_DIR}/tools/demo.sh ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:velmctl>)
  velm_test_defaults(velmctl_demo)
endif()
