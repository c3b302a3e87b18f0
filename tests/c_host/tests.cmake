# A C host of the library: the header compiles as strict C11 and the import
# library links.  A plain program; the emulator runs it under Wine.
add_executable(velm_c_host c_host/c_host.c)
set_target_properties(velm_c_host PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_link_libraries(velm_c_host PRIVATE velm_warnings VELM_WMI velmsim)
add_test(NAME c_host COMMAND velm_c_host)
velm_test_defaults(c_host)

# The installed kit of this width, a host project of its own against it,
# and a project of the other width turned away by the package.
set(other_toolchain "")
if(CMAKE_TOOLCHAIN_FILE)
  set(mingw_toolchain_x86 mingw-i686.cmake)
  set(mingw_toolchain_x64 mingw-x86_64.cmake)
  set(other_toolchain ${PROJECT_SOURCE_DIR}/cmake/${mingw_toolchain_${VELM_OTHER_ARCH}})
endif()
add_test(NAME c_host.package
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/package_test
          -DARCH=${VELM_ARCH} -DGENERATOR=${CMAKE_GENERATOR} -DPLATFORM=${CMAKE_GENERATOR_PLATFORM}
          -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE} -DOTHER_TOOLCHAIN=${other_toolchain}
          -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR} -DOBJDUMP=${CMAKE_OBJDUMP}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/c_host/package_test.cmake)
velm_test_defaults(c_host.package)
