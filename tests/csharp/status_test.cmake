# Hardware.LastStatus against the real library: StatusRun.cs run by Mono
# through status_relay_client.c (libVELM_WMI.so), which hands each call to
# status_relay_host.exe, VELM_WMI.dll and the simulated firmware under Wine.
# Each case is a Mono process and a library process of its own.
#   cmake -DMCS=program -DMONO=program -DHOST_CC=program -DSOURCE=dir -DWORK=dir -DRUNNER=wine-run
#         -DRELAY=status_relay_host.exe -P status_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_checked.cmake)

set(here ${CMAKE_CURRENT_LIST_DIR})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
run(${HOST_CC} -std=c11 -Wall -Wextra -Werror -shared -fPIC -o ${WORK}/libVELM_WMI.so ${here}/status_relay_client.c
    -lpthread)
set(binding ${SOURCE}/bindings/VelmWmi.cs ${SOURCE}/bindings/Hardware.cs ${SOURCE}/bindings/HardwareBursts.cs)
run(${MCS} -nologo -warnaserror -out:${WORK}/StatusRun.exe ${binding} ${here}/StatusRun.cs)
run(${MONO} ${WORK}/StatusRun.exe --list)
string(REGEX MATCHALL "[^\n]+" cases "${out}")
if(NOT cases)
  message(FATAL_ERROR "StatusRun.exe lists no case")
endif()
foreach(case IN LISTS cases)
  run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${WORK} "VELM_RELAY=${RUNNER} ${RELAY}" ${MONO} ${WORK}/StatusRun.exe
      ${case})
  message("${out}")
endforeach()
