# Cross build of Windows binaries with mingw-w64, run through Wine; the
# width's toolchain file sets VELM_MINGW_TARGET and the processor first.
# The kit ships these files (toolchain/) for hosts built against it.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER   ${VELM_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELM_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER  ${VELM_MINGW_TARGET}-windres)
set(CMAKE_DLLTOOL      ${VELM_MINGW_TARGET}-dlltool)

# Libraries, headers and packages come from the mingw sysroot, or from the
# prefixes named on CMAKE_PREFIX_PATH (an unpacked kit): a root's own
# subfolders are searched as they are, not re-rooted under the sysroot.
file(TO_CMAKE_PATH "$ENV{CMAKE_PREFIX_PATH}" velm_environment_prefixes)
set(CMAKE_FIND_ROOT_PATH /usr/${VELM_MINGW_TARGET} ${CMAKE_PREFIX_PATH} ${velm_environment_prefixes})
unset(velm_environment_prefixes)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compilers' own runtime (libgcc, libstdc++, winpthread) is linked in,
# so a program or DLL runs with no mingw DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
