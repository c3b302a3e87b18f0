# The host author's kit: the import libraries and the install layout of one
# width, with its CMake package. `cmake --install <build> --prefix <kit>/x86`
# (or x64) lays out:
#   bin/       VELM_WMI.dll and velmctl.exe, what a host ships
#   sim/       the simulated firmware, for development only: kept out of bin/
#              so that copying bin/ beside a host never ships it; boards/
#              default.json, the default board's profile
#   include/   velm_wmi.h, velmsim.h (the simulated firmware's control
#              interface);  bindings/  VelmWmi.cs, the C# binding, Hardware.cs
#              its safe wrapper, VelmSim.cs the simulated firmware's control
#   lib/       libVELM_WMI.dll.a (GNU linkers), VELM_WMI.lib (MSVC's linker),
#              libvelmsim.dll.a and velmsim.lib, cmake/VELM_WMI/ the package
#   samples/   sample hosts as sources, each a CMake project of its own
# Installed binaries are stripped of their debugging symbols.

if(NOT MSVC)
  install(FILES $<TARGET_LINKER_FILE_DIR:VELM_WMI>/VELM_WMI.lib $<TARGET_LINKER_FILE_DIR:velmsim>/velmsim.lib
          DESTINATION lib)
endif()

# Installs a target's binary into destination, stripped.
function(velm_install_binary target destination)
  install(TARGETS ${target} ${ARGN} RUNTIME DESTINATION ${destination} ARCHIVE DESTINATION lib)
  if(CMAKE_STRIP)
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-all
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>\" COMMAND_ERROR_IS_FATAL ANY)")
  endif()
endfunction()

velm_install_binary(VELM_WMI bin EXPORT VELM_WMITargets)
velm_install_binary(velmctl bin)
velm_install_binary(velmsim sim EXPORT VELM_WMISimulatedFirmware)
install(FILES $<TARGET_FILE_DIR:velmsim>/velmsim.manifest DESTINATION sim)
install(FILES ${PROJECT_SOURCE_DIR}/sim/boards/default.json DESTINATION sim/boards)
install(FILES ${PROJECT_SOURCE_DIR}/include/velm_wmi.h ${PROJECT_SOURCE_DIR}/sim/velmsim.h DESTINATION include)
install(FILES ${PROJECT_SOURCE_DIR}/bindings/VelmWmi.cs ${PROJECT_SOURCE_DIR}/bindings/Hardware.cs
              ${PROJECT_SOURCE_DIR}/bindings/VelmSim.cs DESTINATION bindings)

# The package: VELM_WMI::VELM_WMI, and a version check that turns away a
# project of the other width with the kit to use instead.
install(EXPORT VELM_WMITargets NAMESPACE VELM_WMI:: DESTINATION lib/cmake/VELM_WMI)
install(EXPORT VELM_WMISimulatedFirmware NAMESPACE VELM_WMI:: DESTINATION lib/cmake/VELM_WMI)
include(CMakePackageConfigHelpers)
set(package_dir ${PROJECT_BINARY_DIR}/package)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VELM_WMIConfig.cmake.in
  ${package_dir}/VELM_WMIConfig.cmake INSTALL_DESTINATION lib/cmake/VELM_WMI)
write_basic_package_version_file(${package_dir}/VELM_WMIVersion.cmake COMPATIBILITY SameMajorVersion)
math(EXPR VELM_BITS "8 * ${CMAKE_SIZEOF_VOID_P}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/VELM_WMIConfigVersion.cmake.in ${package_dir}/VELM_WMIConfigVersion.cmake @ONLY)
install(FILES ${package_dir}/VELM_WMIConfig.cmake ${package_dir}/VELM_WMIConfigVersion.cmake
              ${package_dir}/VELM_WMIVersion.cmake
  DESTINATION lib/cmake/VELM_WMI)
