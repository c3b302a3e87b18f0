# Installs the build into WORK/kit, builds the kit's fan_curve sample as a
# project of its own with find_package(VELM_WMI), runs it and matches OUTPUT.
#   cmake -DBUILD=dir -DWORK=dir -DGENERATOR=name [-DPLATFORM=name]
#         [-DTOOLCHAIN=file] [-DEMULATOR=program] -DOUTPUT=regex -P sample_package_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../tests/support/run_checked.cmake)

set(kit ${WORK}/kit)
file(REMOVE_RECURSE ${WORK})
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${kit})
foreach(file include/velmsim.h samples/fan_curve/fan_curve.c samples/fan_curve/CMakeLists.txt)
  if(NOT EXISTS ${kit}/${file})
    message(FATAL_ERROR "the kit lacks ${file}")
  endif()
endforeach()

set(configure -S ${kit}/samples/fan_curve -B ${WORK}/fan_curve -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${kit}
              -DCMAKE_BUILD_TYPE=Release)
if(PLATFORM)
  list(APPEND configure -A ${PLATFORM})
endif()
if(TOOLCHAIN)
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
run(${CMAKE_COMMAND} ${configure})
run(${CMAKE_COMMAND} --build ${WORK}/fan_curve --config Release)
foreach(file VELM_WMI.dll velmsim.dll velmsim.manifest)
  if(NOT EXISTS ${WORK}/fan_curve/${file})
    message(FATAL_ERROR "the package did not put ${file} beside the sample")
  endif()
endforeach()
run(${EMULATOR} ${WORK}/fan_curve/fan_curve.exe)
if(NOT out MATCHES "${OUTPUT}")
  message(FATAL_ERROR "unexpected output of the kit's sample:\n${out}")
endif()
