# The C# binding, compiled with Mono's mcs for this width and checked
# against velm_wmi.h.
find_program(VELM_MCS mcs)
find_program(VELM_MONO mono)
if(VELM_MCS AND VELM_MONO)
  add_test(NAME csharp.binding
    COMMAND ${CMAKE_COMMAND} -DMCS=${VELM_MCS} -DMONO=${VELM_MONO} -DSOURCE=${PROJECT_SOURCE_DIR}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/csharp_binding -DARCH=${VELM_ARCH}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/csharp/binding_test.cmake)
  velm_test_defaults(csharp.binding)
else()
  message(WARNING "mcs or mono not found: the C# binding is not checked")
endif()

# The XML documentation of every public member of the assemblies, checked
# as the compile with warnings as errors and against the sources.
find_program(VELM_PYTHON NAMES python3)
if(VELM_MCS AND VELM_PYTHON)
  add_test(NAME csharp.xml_docs
    COMMAND ${CMAKE_COMMAND} -DMCS=${VELM_MCS} -DPYTHON=${VELM_PYTHON} -DSOURCE=${PROJECT_SOURCE_DIR}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/csharp_xml_docs -P ${CMAKE_CURRENT_SOURCE_DIR}/csharp/xml_docs_test.cmake)
  velm_test_defaults(csharp.xml_docs)
endif()

# The binding and its wrapper run by calls, through a Linux stand-in of the
# library generated from velm_wmi.h (the same on both widths: it runs on the
# build machine).
find_program(VELM_HOST_CC NAMES cc gcc clang)
if(VELM_MCS AND VELM_MONO AND VELM_PYTHON AND VELM_HOST_CC)
  add_test(NAME csharp.stand_in
    COMMAND ${CMAKE_COMMAND} -DMCS=${VELM_MCS} -DMONO=${VELM_MONO} -DPYTHON=${VELM_PYTHON} -DHOST_CC=${VELM_HOST_CC}
            -DSOURCE=${PROJECT_SOURCE_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/csharp_stand_in
            -P ${CMAKE_CURRENT_SOURCE_DIR}/csharp/stand_in_test.cmake)
  velm_test_defaults(csharp.stand_in)
else()
  message(WARNING "mcs, mono, python3 or a host C compiler not found: the C# binding is not run")
endif()

# Hardware.LastStatus against the real library: Mono runs StatusRun.cs through
# a Linux relay that hands each call to status_relay_host.exe, the library and
# the simulated firmware under Wine (a .NET host cannot run under Wine here).
add_executable(velm_status_relay_host csharp/status_relay_host.c)
set_target_properties(velm_status_relay_host PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_link_libraries(velm_status_relay_host PRIVATE velm_warnings VELM_WMI velmsim ole32)
if(VELM_MCS AND VELM_MONO AND VELM_HOST_CC AND CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME csharp.status
    COMMAND ${CMAKE_COMMAND} -DMCS=${VELM_MCS} -DMONO=${VELM_MONO} -DHOST_CC=${VELM_HOST_CC} -DSOURCE=${PROJECT_SOURCE_DIR}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/csharp_status -DRUNNER=${CMAKE_CROSSCOMPILING_EMULATOR}
            -DRELAY=$<TARGET_FILE:velm_status_relay_host> -P ${CMAKE_CURRENT_SOURCE_DIR}/csharp/status_test.cmake)
  velm_test_defaults(csharp.status)
else()
  message(WARNING "mcs, mono, a host C compiler or Wine not found: Hardware.LastStatus is not run against the library")
endif()
