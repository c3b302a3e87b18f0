# The C# binding and its wrapper compile for this width's platform, and the
# binding matches velm_wmi.h export by export (BindingCheck.cs, run by Mono
# on the build machine; a .NET host cannot run under Wine here).
#   cmake -DMCS=program -DMONO=program -DSOURCE=dir -DWORK=dir -DARCH=x86|x64 -P binding_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_checked.cmake)

set(binding ${SOURCE}/bindings/VelmWmi.cs ${SOURCE}/bindings/Hardware.cs ${SOURCE}/bindings/HardwareBursts.cs)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
run(${MCS} -nologo -warnaserror -target:library -platform:${ARCH} -out:${WORK}/VelmWmi.${ARCH}.dll ${binding})
run(${MCS} -nologo -warnaserror -out:${WORK}/BindingCheck.exe ${CMAKE_CURRENT_LIST_DIR}/BindingCheck.cs ${binding})
run(${MONO} ${WORK}/BindingCheck.exe ${SOURCE}/include/velm_wmi.h ${SOURCE}/bindings/Hardware.cs
    ${SOURCE}/bindings/HardwareBursts.cs)
