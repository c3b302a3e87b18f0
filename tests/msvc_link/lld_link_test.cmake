# Links a small host with lld-link, standing in for MSVC's linker, against
# VELM_WMI.lib and velmsim.lib and runs it: on x86 with /SAFESEH, which the GNU tools'
# import library fails (checked too, so the test shows the difference).
#   cmake -DBIN=dir -DLIB=dir -DWORK=dir -DARCH=x86|x64 -DCLANG=program
#         -DLLD_LINK=program -DSOURCE=dir
#         [-DEMULATOR=program] -P lld_link_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_checked.cmake)

if(ARCH STREQUAL "x86")
  set(target i686-w64-windows-gnu)
  set(link_options /machine:x86 /safeseh)
else()
  set(target x86_64-w64-windows-gnu)
  set(link_options /machine:x64)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

run(${CLANG} --target=${target} -ffreestanding -fno-stack-protector -O2 -I${SOURCE}/include -I${SOURCE}/sim
    -c ${CMAKE_CURRENT_LIST_DIR}/host.c -o ${WORK}/host.obj)
# The simulated firmware's control interface through its own velmsim.lib.
set(link ${LLD_LINK} /nologo /subsystem:console /entry:host_entry /nodefaultlib ${link_options}
         ${WORK}/host.obj ${LIB}/velmsim.lib)
run(${link} ${LIB}/VELM_WMI.lib /out:${WORK}/host.exe)
if(ARCH STREQUAL "x86")
  execute_process(COMMAND ${link} ${LIB}/libVELM_WMI.dll.a /out:${WORK}/refused.exe
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(status EQUAL 0 OR NOT out MATCHES "safeseh")
    message(FATAL_ERROR "/SAFESEH took the GNU import library, so this test shows nothing:\n${out}")
  endif()
endif()

file(COPY ${BIN}/VELM_WMI.dll ${BIN}/velmsim.dll ${BIN}/velmsim.manifest DESTINATION ${WORK})
execute_process(COMMAND ${EMULATOR} ${WORK}/host.exe RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the lld-linked host failed at step ${status} (see host.c)\n${out}")
endif()
