# The C# binding run by calls: a Linux stand-in for VELM_WMI.dll generated
# from velm_wmi.h (make_stand_in.py), built with the host's C compiler, and
# StandInRun.cs with the binding and the wrapper, run by Mono through it;
# then the simulated firmware's control class through its own stand-in.
#   cmake -DMCS=program -DMONO=program -DPYTHON=program -DHOST_CC=program -DSOURCE=dir -DWORK=dir
#         -P stand_in_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_checked.cmake)

set(here ${CMAKE_CURRENT_LIST_DIR})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
run(${PYTHON} ${here}/make_stand_in.py ${SOURCE}/include/velm_wmi.h ${WORK}/stand_in.c)
run(${HOST_CC} -std=c11 -Wall -Wextra -Werror -shared -fPIC -I${here} -o ${WORK}/libVELM_WMI.so
    ${WORK}/stand_in.c ${here}/stand_in_control.c -lpthread)
run(${MCS} -nologo -warnaserror -nowarn:1591 -out:${WORK}/StandInRun.exe
    ${SOURCE}/bindings/VelmWmi.cs ${SOURCE}/bindings/Hardware.cs ${SOURCE}/bindings/HardwareBursts.cs ${here}/StandInRun.cs)
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${WORK} ${MONO} ${WORK}/StandInRun.exe)
message("${out}")

# VelmSim, the simulated firmware's control class, the same way through a
# stand-in generated from velmsim.h.
run(${PYTHON} ${here}/make_sim_stand_in.py ${SOURCE}/sim/velmsim.h ${WORK}/sim_stand_in.c)
run(${HOST_CC} -std=c11 -Wall -Wextra -Werror -shared -fPIC -o ${WORK}/libvelmsim.so ${WORK}/sim_stand_in.c)
run(${MCS} -nologo -warnaserror -out:${WORK}/SimStandInRun.exe ${SOURCE}/bindings/VelmSim.cs ${here}/SimStandInRun.cs)
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${WORK} ${MONO} ${WORK}/SimStandInRun.exe)
message("${out}")
