# Installs the build into WORK/prefix, builds the host project in
# package/ against it with find_package, and runs that host.
#   cmake -DBUILD=dir -DWORK=dir -DGENERATOR=name [-DPLATFORM=name]
#         [-DTOOLCHAIN=file] [-DEMULATOR=program] -P package_test.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}\nexit status ${status}\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix)
foreach(file bin/VELM_WMI.dll bin/velmctl.exe bin/velmsim.dll bin/velmsim.manifest include/velm_wmi.h
             lib/cmake/VELM_WMI/VELM_WMIConfig.cmake)
  if(NOT EXISTS ${WORK}/prefix/${file})
    message(FATAL_ERROR "the kit lacks ${file}")
  endif()
endforeach()

set(configure -S ${CMAKE_CURRENT_LIST_DIR}/package -B ${WORK}/host -G ${GENERATOR}
              -DCMAKE_PREFIX_PATH=${WORK}/prefix -DCMAKE_BUILD_TYPE=Release)
if(PLATFORM)
  list(APPEND configure -A ${PLATFORM})
endif()
if(TOOLCHAIN)
  # The cross toolchain re-roots CMAKE_PREFIX_PATH under its sysroot.
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DVELM_WMI_DIR=${WORK}/prefix/lib/cmake/VELM_WMI)
endif()
run(${CMAKE_COMMAND} ${configure})
run(${CMAKE_COMMAND} --build ${WORK}/host --config Release)
run(${EMULATOR} ${WORK}/host/bin/velm_package_host.exe)
if(NOT out MATCHES "^firmware interface not usable")
  message(FATAL_ERROR "unexpected output of the host:\n${out}")
endif()
