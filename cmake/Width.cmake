# VELM_ARCH names the width of this build as the kit and the tests know it:
# x86 (PE32, i386) or x64 (PE32+, x86-64); VELM_OTHER_ARCH the other one.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(VELM_ARCH x86)
  set(VELM_OTHER_ARCH x64)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VELM_ARCH x64)
  set(VELM_OTHER_ARCH x86)
else()
  message(FATAL_ERROR "VELM_WMI.dll is built for x86 or x64 Windows only")
endif()
