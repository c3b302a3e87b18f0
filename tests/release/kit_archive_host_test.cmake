# The kit archive of this width as a host author gets it: installed twice
# to the same bytes, its binaries linked to their debug files, archived as the release does it, unpacked elsewhere
# with its guide in docs/, and two hosts built from nothing
# but what it holds, with its toolchain file and its package found through
# CMAKE_PREFIX_PATH: the kit's C sample and a C++ host, which must run
# without a mingw runtime DLL beside it. Both run under Wine against the
# kit's simulated firmware.
#   cmake -DSOURCE=dir -DBUILD=dir -DWORK=dir -DARCH=x86|x64 -DVERSION=x.y.z -DGENERATOR=name
#         -DTOOLCHAIN_FILE=name -DEMULATOR=program -DPYTHON=program -P kit_archive_host_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_checked.cmake)

file(REMOVE_RECURSE ${WORK})
set(name velm_wmi-${VERSION}-${ARCH})
set(ENV{SOURCE_DATE_EPOCH} 1798124563)
# Two installs a moment apart at two places give the same files (strip and
# objcopy stamp the images with SOURCE_DATE_EPOCH, not the time of day).
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/stage/${name})
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/again/${name})
file(GLOB_RECURSE installed RELATIVE ${WORK}/stage/${name} ${WORK}/stage/${name}/*)
file(GLOB_RECURSE installed_again RELATIVE ${WORK}/again/${name} ${WORK}/again/${name}/*)
if(NOT installed STREQUAL installed_again)
  message(FATAL_ERROR "two installs gave different files:\n${installed}\n${installed_again}")
endif()
foreach(file ${installed})
  file(SHA256 ${WORK}/stage/${name}/${file} first_hash)
  file(SHA256 ${WORK}/again/${name}/${file} second_hash)
  if(NOT first_hash STREQUAL second_hash)
    message(FATAL_ERROR "${file} differs between two installs")
  endif()
endforeach()
run(${PYTHON} ${SOURCE}/packaging/make_zip.py ${WORK}/${name}.zip ${WORK}/stage/${name})
# Each stripped binary names the debug file the install left in the build.
foreach(binary bin/VELM_WMI.dll bin/velmctl.exe bin/velmd.exe sim/velmsim.dll)
  run(${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/debuglink_check.py ${WORK}/stage/${name}/${binary}
      ${BUILD}/symbols/${binary}.debug)
endforeach()
file(REMOVE_RECURSE ${WORK}/stage ${WORK}/again)
file(MAKE_DIRECTORY ${WORK}/unpacked)
run(${CMAKE_COMMAND} -E chdir ${WORK}/unpacked ${CMAKE_COMMAND} -E tar xf ${WORK}/${name}.zip)
set(kit ${WORK}/unpacked/${name})
foreach(file LICENSE CHANGELOG.md README.md toolchain/${TOOLCHAIN_FILE} toolchain/mingw-w64.cmake)
  if(NOT EXISTS ${kit}/${file})
    message(FATAL_ERROR "the kit archive lacks ${file}")
  endif()
endforeach()
# It carries the guide: every page of the repository's docs/ but the
# contributors', and a README that points there.
file(GLOB_RECURSE guide RELATIVE ${SOURCE}/docs ${SOURCE}/docs/*)
list(FILTER guide EXCLUDE REGEX "^development/")
foreach(page IN LISTS guide)
  if(NOT EXISTS ${kit}/docs/${page})
    message(FATAL_ERROR "the kit archive lacks docs/${page}")
  endif()
endforeach()
if(EXISTS ${kit}/docs/development)
  message(FATAL_ERROR "the kit archive holds the contributors' pages docs/development/")
endif()
file(READ ${kit}/README.md readme)
if(NOT readme MATCHES "`docs/README.md`" OR readme MATCHES "project's README")
  message(FATAL_ERROR "the kit's README does not point at its docs/:\n${readme}")
endif()

# Configures, builds and runs a host project with the kit alone; out: its output.
function(build_and_run source binary program)
  run(${CMAKE_COMMAND} -S ${source} -B ${binary} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_TOOLCHAIN_FILE=${kit}/toolchain/${TOOLCHAIN_FILE} -DCMAKE_PREFIX_PATH=${kit})
  run(${CMAKE_COMMAND} --build ${binary})
  run(${EMULATOR} ${binary}/${program})
  set(out "${out}" PARENT_SCOPE)
endfunction()

build_and_run(${kit}/samples/fan_curve ${WORK}/fan_curve fan_curve.exe)
if(NOT out MATCHES "0 s   48 C   92 %.*the fan followed its duty")
  message(FATAL_ERROR "unexpected output of the kit's sample:\n${out}")
endif()

file(WRITE ${WORK}/cxx_host/CMakeLists.txt [[
cmake_minimum_required(VERSION 3.20)
project(cxx_host LANGUAGES CXX)
find_package(VELM_WMI 1 REQUIRED)
add_executable(cxx_host host.cpp)
set_target_properties(cxx_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}$<0:>)
target_link_libraries(cxx_host PRIVATE VELM_WMI::VELM_WMI)
velm_wmi_use_simulated_firmware(cxx_host)
add_custom_command(TARGET cxx_host POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:VELM_WMI::VELM_WMI> $<TARGET_FILE_DIR:cxx_host>)
]])
file(WRITE ${WORK}/cxx_host/host.cpp [[
#include <velm_wmi.h>
#include <velmsim.h>

#include <iostream>
#include <stdexcept>
#include <string>

int main()
{
    try {
        if (!VelmSim_Activate()) throw std::runtime_error("the simulated firmware is not active");
        uint8_t value = 0;
        if (!read_hwm(0, 0x20, &value)) throw std::runtime_error("read_hwm failed");
        std::cout << "C++ host, header " << VELM_WMI_VERSION_STRING << ": read_hwm 0 0x20 = " << int(value) << "\n";
    } catch (const std::exception& failure) {
        std::cout << failure.what() << "\n";
        return 1;
    }
}
]])
build_and_run(${WORK}/cxx_host ${WORK}/cxx_host/build cxx_host.exe)
if(NOT out MATCHES "^C\\+\\+ host, header ${VERSION}: read_hwm 0 0x20 = 38")
  message(FATAL_ERROR "unexpected output of the C++ host:\n${out}")
endif()
file(GLOB runtime_dlls ${WORK}/cxx_host/build/lib*.dll)
if(runtime_dlls)
  message(FATAL_ERROR "a mingw runtime DLL lies beside the C++ host: ${runtime_dlls}")
endif()
