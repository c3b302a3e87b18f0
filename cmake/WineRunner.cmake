# Windows executables of a cross build run under Wine through the build's
# wine-run: a prefix of the build tree's own, of the build's width (x86: a
# win32 prefix and the 32-bit loader; x64: a win64 prefix and wine64).
# Debian keeps the loaders in /usr/lib/wine, behind the wine wrapper.
if(NOT (CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX))
  return()
endif()
if(VELM_ARCH STREQUAL "x64")
  set(VELM_WINEARCH win64)
  find_program(VELM_WINE_LOADER NAMES wine64 HINTS /usr/lib/wine NO_CACHE)
else()
  set(VELM_WINEARCH win32)
  find_program(VELM_WINE_LOADER NAMES wine HINTS /usr/lib/wine NO_CACHE)
endif()
if(NOT VELM_WINE_LOADER)
  message(WARNING "no Wine loader for ${VELM_ARCH} found: the Windows executables cannot run here")
  set(VELM_WINE_LOADER wine)
endif()
set(VELM_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
configure_file(${PROJECT_SOURCE_DIR}/tools/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
