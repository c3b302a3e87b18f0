# velmctl: its core in-process against the simulated firmware and against
# Wine's own WMI; the executable itself for the exit status and the demo.
velm_add_test(velmctl_tests
  SOURCES velmctl/velmctl_test.cpp velmctl/run_velmctl.cpp LIBRARIES velmctl_core)
velm_add_test(velmctl_system_wmi_tests SYSTEM_WMI
  SOURCES velmctl/velmctl_system_wmi_test.cpp velmctl/run_velmctl.cpp LIBRARIES velmctl_core)

# Runs velmctl.exe and checks its exit status and output.
function(velmctl_exe_test name status output)
  add_test(NAME velmctl_exe.${name}
    COMMAND ${CMAKE_COMMAND} -DSTATUS=${status} -DOUTPUT=${output}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/velmctl/expect_exit.cmake
            ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:velmctl> ${ARGN})
  set_tests_properties(velmctl_exe.${name} PROPERTIES TIMEOUT 300)
endfunction()
velmctl_exe_test(not_supported 3 "^not supported" probe)
velmctl_exe_test(simulated 0 "^supported" --simulate probe)
velmctl_exe_test(bad_arguments 2 "^$" read hwm 0)

if(CMAKE_HOST_UNIX AND CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME velmctl_demo
    COMMAND sh ${PROJECT_SOURCE_DIR}/tools/demo.sh ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:velmctl>)
  set_tests_properties(velmctl_demo PROPERTIES TIMEOUT 300)
endif()
