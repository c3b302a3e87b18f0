# The host author's kit: the import libraries and the install layout of one
# width, with its CMake package. `cmake --install <build> --prefix <kit>/x86`
# (or x64) lays out:
#   bin/       VELM_WMI.dll and velmctl.exe, what a host ships
#   sim/       the simulated firmware, for development only: kept out of bin/
#              so that copying bin/ beside a host never ships it; boards/
#              default.json, the default board's profile, the example
#              boards with their recordings, board-profile.schema.json
#   include/   velm_wmi.h, velmsim.h (the simulated firmware's control
#              interface);  bindings/  VelmWmi.cs, the C# binding, Hardware.cs
#              and HardwareBursts.cs its safe wrapper, VelmSim.cs the
#              simulated firmware's control
#   lib/       libVELM_WMI.dll.a (GNU linkers), VELM_WMI.lib (MSVC's linker),
#              libvelmsim.dll.a and velmsim.lib, cmake/VELM_WMI/ the package
#   samples/   sample hosts as sources, each a CMake project of its own
#   toolchain/ the mingw-w64 toolchain files of this width, for hosts built
#              with the kit (they find the package on CMAKE_PREFIX_PATH)
#   docs/      the guide (the repository's docs/ but its development/ pages)
#   README.md, LICENSE, CHANGELOG.md
# Installed binaries are stripped of their debugging symbols, which stay in
# the build's symbols/ (see velm_install_binary).

if(NOT MSVC)
  install(FILES $<TARGET_LINKER_FILE_DIR:VELM_WMI>/VELM_WMI.lib $<TARGET_LINKER_FILE_DIR:velmsim>/velmsim.lib
          DESTINATION lib)
endif()

# Installs a target's binary into destination, stripped. Its debugging
# symbols go to the build's symbols/<destination>/<file>.debug at the same
# time, and the installed binary names that file in its .gnu_debuglink
# section, by which a debugger finds it (the release's symbols archive).
function(velm_install_binary target destination)
  install(TARGETS ${target} ${ARGN} RUNTIME DESTINATION ${destination} ARCHIVE DESTINATION lib)
  if(NOT CMAKE_STRIP)
    return()
  endif()
  set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>")
  # strip and objcopy stamp a PE image with SOURCE_DATE_EPOCH, or else with
  # the time of day; without one, 0, as the link leaves it.
  install(CODE "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} 0)\nendif()")
  if(CMAKE_OBJCOPY)
    # Installs to several prefixes may run at once (the tests do): each
    # writes the debug file under a name of its own and renames it into
    # place, so that none reads another's half-written file. Every one
    # writes the same bytes, whatever its SOURCE_DATE_EPOCH: the debug file
    # keeps the link's stamp.
    set(symbols ${CMAKE_BINARY_DIR}/symbols/${destination})
    set(debug_file ${symbols}/$<TARGET_FILE_NAME:${target}>.debug)
    install(CODE "file(MAKE_DIRECTORY \"${symbols}\")
      string(SHA1 velm_install_id \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
      execute_process(COMMAND \"${CMAKE_COMMAND}\" -E env SOURCE_DATE_EPOCH=0
        \"${CMAKE_OBJCOPY}\" --only-keep-debug \"$<TARGET_FILE:${target}>\"
        \"${debug_file}.\${velm_install_id}\" COMMAND_ERROR_IS_FATAL ANY)
      file(RENAME \"${debug_file}.\${velm_install_id}\" \"${debug_file}\")")
  endif()
  install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-all \"${installed}\" COMMAND_ERROR_IS_FATAL ANY)")
  if(CMAKE_OBJCOPY)
    install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" \"--add-gnu-debuglink=${debug_file}\" \"${installed}\"
      COMMAND_ERROR_IS_FATAL ANY)")
  endif()
endfunction()

velm_install_binary(VELM_WMI bin EXPORT VELM_WMITargets)
velm_install_binary(velmctl bin)
velm_install_binary(velmsim sim EXPORT VELM_WMISimulatedFirmware)
install(FILES $<TARGET_FILE_DIR:velmsim>/velmsim.manifest DESTINATION sim)
# The default board, the example boards with their recordings, and the
# profile's schema, which editors check and complete a profile by.
file(GLOB velm_kit_boards ${PROJECT_SOURCE_DIR}/sim/boards/*.json ${PROJECT_SOURCE_DIR}/sim/boards/*.jsonl)
install(FILES ${velm_kit_boards} DESTINATION sim/boards)
install(FILES ${PROJECT_SOURCE_DIR}/include/velm_wmi.h ${PROJECT_SOURCE_DIR}/sim/velmsim.h DESTINATION include)
install(FILES ${PROJECT_SOURCE_DIR}/bindings/VelmWmi.cs ${PROJECT_SOURCE_DIR}/bindings/Hardware.cs
              ${PROJECT_SOURCE_DIR}/bindings/HardwareBursts.cs
              ${PROJECT_SOURCE_DIR}/bindings/VelmSim.cs DESTINATION bindings)
math(EXPR VELM_BITS "8 * ${CMAKE_SIZEOF_VOID_P}")
set(mingw_toolchain_x86 mingw-i686.cmake)
set(mingw_toolchain_x64 mingw-x86_64.cmake)
set(VELM_KIT_TOOLCHAIN ${mingw_toolchain_${VELM_ARCH}})
# What the kit's README names for this width.
set(wine_prefix_x86 "32-bit (WINEARCH=win32)")
set(wine_prefix_x64 "64-bit (WINEARCH=win64, the wine64 loader)")
set(libgcc_dll_x86 libgcc_s_dw2-1.dll)
set(libgcc_dll_x64 libgcc_s_seh-1.dll)
set(VELM_WINEARCH_HINT ${wine_prefix_${VELM_ARCH}})
set(VELM_LIBGCC_DLL ${libgcc_dll_${VELM_ARCH}})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake ${PROJECT_SOURCE_DIR}/cmake/${VELM_KIT_TOOLCHAIN}
  DESTINATION toolchain)
configure_file(${PROJECT_SOURCE_DIR}/packaging/kit-README.md.in ${PROJECT_BINARY_DIR}/kit/README.md @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kit/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION docs PATTERN development EXCLUDE)

# The package: VELM_WMI::VELM_WMI, and a version check that turns away a
# project of the other width with the kit to use instead.
install(EXPORT VELM_WMITargets NAMESPACE VELM_WMI:: DESTINATION lib/cmake/VELM_WMI)
install(EXPORT VELM_WMISimulatedFirmware NAMESPACE VELM_WMI:: DESTINATION lib/cmake/VELM_WMI)
include(CMakePackageConfigHelpers)
set(package_dir ${PROJECT_BINARY_DIR}/package)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VELM_WMIConfig.cmake.in
  ${package_dir}/VELM_WMIConfig.cmake INSTALL_DESTINATION lib/cmake/VELM_WMI)
write_basic_package_version_file(${package_dir}/VELM_WMIVersion.cmake COMPATIBILITY SameMajorVersion)
configure_file(${PROJECT_SOURCE_DIR}/cmake/VELM_WMIConfigVersion.cmake.in ${package_dir}/VELM_WMIConfigVersion.cmake @ONLY)
install(FILES ${package_dir}/VELM_WMIConfig.cmake ${package_dir}/VELM_WMIConfigVersion.cmake
              ${package_dir}/VELM_WMIVersion.cmake
  DESTINATION lib/cmake/VELM_WMI)
