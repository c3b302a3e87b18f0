# Module-definition files name the stdcall exports with their byte counts
# (name@N), so that a wrong argument count fails the 32-bit link. The GNU
# linker strips the counts from the exported names (--kill-at); MSVC's
# linker and every x64 build (one calling convention there, no decoration)
# take a copy with the plain names.

# Sets out to that plain copy, kept in the current binary directory; it is
# rewritten only when its text changes, so a new configure relinks nothing.
function(velm_plain_definition definition out)
  file(READ ${definition} text)
  string(REGEX REPLACE "([A-Za-z_][A-Za-z0-9_]*)@[0-9]+" "\\1" text "${text}")
  get_filename_component(name ${definition} NAME_WE)
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/${name}.plain.def)
  file(WRITE ${copy}.new "${text}")
  configure_file(${copy}.new ${copy} COPYONLY)
  set(${out} ${copy} PARENT_SCOPE)
endfunction()

# Gives a DLL target the exports of the module-definition file.
#   velm_module_definition(target definition [IMPORT_LIBRARIES [IMPORTS_FROM file]])
# IMPORT_LIBRARIES: the import libraries are made from the definition (GNU
# toolchains), or from IMPORTS_FROM where the module's file does not name
# every export: the one the build links, and <name>.lib for MSVC's linker in
# the short import format, whose members are no objects (an x86 image
# linked with /SAFESEH refuses the GNU tools' import library, not this one).
function(velm_module_definition target definition)
  cmake_parse_arguments(D "IMPORT_LIBRARIES" "IMPORTS_FROM" "" ${ARGN})
  if(MSVC OR VELM_ARCH STREQUAL "x64")
    velm_plain_definition(${definition} plain)
    target_sources(${target} PRIVATE ${plain})
  else()
    target_sources(${target} PRIVATE ${definition})
    target_link_options(${target} PRIVATE -Wl,--kill-at)
  endif()
  if(MSVC OR NOT D_IMPORT_LIBRARIES)
    return()
  endif()
  if(NOT D_IMPORTS_FROM)
    set(D_IMPORTS_FROM ${definition})
  endif()

  get_filename_component(name ${definition} NAME_WE)
  if(VELM_ARCH STREQUAL "x86")
    # The linker's own import library loses the decorations with --kill-at;
    # dlltool -k keeps them on the symbols and imports the plain names. On
    # x64 the linker's own is right. dlltool names the library's members
    # after the path it is given: a bare file name keeps the build's path
    # out of them.
    find_program(CMAKE_DLLTOOL NAMES i686-w64-mingw32-dlltool dlltool REQUIRED)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_DLLTOOL} -k -d ${D_IMPORTS_FROM} -D ${name}.dll -l $<TARGET_LINKER_FILE_NAME:${target}>
      WORKING_DIRECTORY $<TARGET_LINKER_FILE_DIR:${target}>
      VERBATIM)
    set(msvc_import -m i386 -k -d ${D_IMPORTS_FROM})
  else()
    velm_plain_definition(${D_IMPORTS_FROM} imports_plain)
    set(msvc_import -m i386:x86-64 -d ${imports_plain})
  endif()
  find_program(VELM_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 llvm-dlltool-15 REQUIRED)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${VELM_LLVM_DLLTOOL} ${msvc_import} -D ${name}.dll -l $<TARGET_LINKER_FILE_DIR:${target}>/${name}.lib
    VERBATIM)
endfunction()
