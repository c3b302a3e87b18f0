# The export table of VELM_WMI.dll and its import libraries, included by the
# root beside the target (post-build steps must live in its directory).
include(${PROJECT_SOURCE_DIR}/cmake/ModuleDefinition.cmake)
velm_module_definition(VELM_WMI ${PROJECT_SOURCE_DIR}/exports/VELM_WMI.def)
if(NOT MSVC)
  # The linker's own import library loses the decorations with --kill-at;
  # dlltool -k keeps them on the symbols and imports the plain names. MSVC's
  # linker takes the same import library under its own name.
  if(NOT CMAKE_DLLTOOL)
    find_program(CMAKE_DLLTOOL NAMES ${CMAKE_C_COMPILER_TARGET}-dlltool i686-w64-mingw32-dlltool dlltool REQUIRED)
  endif()
  add_custom_command(TARGET VELM_WMI POST_BUILD
    COMMAND ${CMAKE_DLLTOOL} -k -d ${PROJECT_SOURCE_DIR}/exports/VELM_WMI.def -D VELM_WMI.dll
            -l $<TARGET_LINKER_FILE:VELM_WMI>
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_LINKER_FILE:VELM_WMI> $<TARGET_LINKER_FILE_DIR:VELM_WMI>/VELM_WMI.lib
    VERBATIM)
  install(FILES $<TARGET_LINKER_FILE_DIR:VELM_WMI>/VELM_WMI.lib DESTINATION lib)
endif()

# ---- the host author's kit: install layout and the CMake package ----
install(TARGETS VELM_WMI EXPORT VELM_WMITargets RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
install(FILES ${PROJECT_SOURCE_DIR}/include/velm_wmi.h DESTINATION include)
install(EXPORT VELM_WMITargets NAMESPACE VELM_WMI:: DESTINATION lib/cmake/VELM_WMI)

include(CMakePackageConfigHelpers)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VELM_WMIConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/VELM_WMIConfig.cmake INSTALL_DESTINATION lib/cmake/VELM_WMI)
# The version check also turns away 64-bit projects: the DLL is 32-bit.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/VELM_WMIConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/VELM_WMIConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/VELM_WMIConfigVersion.cmake
  DESTINATION lib/cmake/VELM_WMI)
