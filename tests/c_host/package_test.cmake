# The installed kit of one width: its layout (the simulated firmware apart
# from bin/), the width and stripping of its binaries, a host project of its
# own built with find_package(VELM_WMI) and run with and without the
# simulated firmware, and the package turning a project of the other width
# away.
#   cmake -DBUILD=dir -DWORK=dir -DARCH=x86|x64 -DGENERATOR=name [-DPLATFORM=name]
#         [-DTOOLCHAIN=file -DOTHER_TOOLCHAIN=file] [-DEMULATOR=program]
#         [-DOBJDUMP=program] -P package_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_checked.cmake)

# The PE signature and machine field of a binary, as hex bytes.
function(pe_machine file out)
  file(READ ${file} dos LIMIT 64 HEX)
  set(offset "")
  foreach(byte 126 124 122 120)  # e_lfanew, little-endian at 0x3c
    string(SUBSTRING "${dos}" ${byte} 2 pair)
    string(APPEND offset ${pair})
  endforeach()
  math(EXPR offset "0x${offset}")
  file(READ ${file} header OFFSET ${offset} LIMIT 6 HEX)
  set(${out} ${header} PARENT_SCOPE)
endfunction()

set(kit ${WORK}/kit/${ARCH})
file(REMOVE_RECURSE ${WORK})
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${kit})

foreach(file bin/VELM_WMI.dll bin/velmctl.exe sim/velmsim.dll sim/velmsim.manifest include/velm_wmi.h
             bindings/VelmWmi.cs bindings/Hardware.cs bindings/HardwareBursts.cs bindings/VelmSim.cs
             lib/libVELM_WMI.dll.a lib/VELM_WMI.lib lib/velmsim.lib
             lib/cmake/VELM_WMI/VELM_WMIConfig.cmake)
  if(NOT EXISTS ${kit}/${file})
    message(FATAL_ERROR "the kit lacks ${file}")
  endif()
endforeach()
file(GLOB shipped RELATIVE ${kit}/bin ${kit}/bin/*)
if(NOT shipped STREQUAL "VELM_WMI.dll;velmctl.exe;velmd.exe")
  message(FATAL_ERROR "bin/ holds more than the library, velmctl and velmd: ${shipped}")
endif()

set(machine_x86 504500004c01)
set(machine_x64 504500006486)
foreach(binary bin/VELM_WMI.dll bin/velmctl.exe sim/velmsim.dll)
  pe_machine(${kit}/${binary} machine)
  if(NOT machine STREQUAL machine_${ARCH})
    message(FATAL_ERROR "${binary} is not an ${ARCH} image (header ${machine})")
  endif()
  if(OBJDUMP)
    run(${OBJDUMP} -h ${kit}/${binary})
    if(out MATCHES "[.]debug")
      message(FATAL_ERROR "${binary} still carries debugging symbols:\n${out}")
    endif()
  endif()
endforeach()

# The kit's velmctl finds the simulated firmware in sim/, where the kit keeps it.
run(${EMULATOR} ${kit}/bin/velmctl.exe --simulate read hwm 0 0x20)
if(NOT out MATCHES "^0x26")
  message(FATAL_ERROR "the kit's velmctl --simulate:\n${out}")
endif()

set(configure -S ${CMAKE_CURRENT_LIST_DIR}/package -G ${GENERATOR}
              -DCMAKE_PREFIX_PATH=${kit} -DCMAKE_BUILD_TYPE=Release -DVELM_SIMULATED_FIRMWARE=ON)
if(PLATFORM)
  list(APPEND configure -A ${PLATFORM})
endif()
run(${CMAKE_COMMAND} ${configure} -B ${WORK}/host -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
run(${CMAKE_COMMAND} --build ${WORK}/host --config Release)
run(${EMULATOR} ${WORK}/host/bin/velm_package_host.exe)
if(NOT out MATCHES "^firmware interface not usable")
  message(FATAL_ERROR "unexpected output of the host:\n${out}")
endif()
run(${EMULATOR} ${WORK}/host/bin/velm_package_host.exe --simulate)
if(NOT out MATCHES "^firmware interface usable\r?\nread_hwm 0 0x20: 0x26")
  message(FATAL_ERROR "unexpected output of the simulated host:\n${out}")
endif()

if(OTHER_TOOLCHAIN)
  execute_process(COMMAND ${CMAKE_COMMAND} ${configure} -B ${WORK}/other -DCMAKE_TOOLCHAIN_FILE=${OTHER_TOOLCHAIN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(status EQUAL 0)
    message(FATAL_ERROR "a project of the other width accepted the ${ARCH} kit")
  endif()
  if(NOT out MATCHES "the ${ARCH} kit: for [0-9]+-bit hosts only; this project is [0-9]+-bit: use the x[0-9]+ kit")
    message(FATAL_ERROR "the other width was turned away without the reason:\n${out}")
  endif()
endif()
