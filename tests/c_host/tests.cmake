# A C host of the library: the header compiles as strict C11 and the import
# library links.  A plain program; the emulator runs it under Wine.
add_executable(velm_c_host c_host/c_host.c)
set_target_properties(velm_c_host PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_link_libraries(velm_c_host PRIVATE VELM_WMI velmsim)
add_test(NAME c_host COMMAND velm_c_host)
set_tests_properties(c_host PROPERTIES TIMEOUT 300)

# The installed kit: its layout, find_package(VELM_WMI) from a host project
# of its own, and the DLL loading beside that host.
add_test(NAME c_host.package
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/package_test
          -DGENERATOR=${CMAKE_GENERATOR} -DPLATFORM=${CMAKE_GENERATOR_PLATFORM}
          -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE} -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/c_host/package_test.cmake)
set_tests_properties(c_host.package PROPERTIES TIMEOUT 300)
