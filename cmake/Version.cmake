# The version lives in the project() line of the root CMakeLists.txt only.
# Everything else takes it from there: the version resources, velmctl, the
# package, the archive names, and build/version.txt for the packaging
# scripts (or: cmake -P packaging/version.cmake). velm_wmi.h spells it out
# for hosts that only have the header; a configure that finds it differing
# stops, so the two cannot drift apart.
file(STRINGS ${PROJECT_SOURCE_DIR}/include/velm_wmi.h header_lines REGEX "^#define VELM_WMI_VERSION_")
foreach(part MAJOR MINOR PATCH STRING)
  set(value "")
  foreach(line IN LISTS header_lines)
    if(line MATCHES "^#define VELM_WMI_VERSION_${part} +\"?([0-9.]+)\"?$")
      set(value ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(header_${part} "${value}")
endforeach()
set(expected "${PROJECT_VERSION_MAJOR};${PROJECT_VERSION_MINOR};${PROJECT_VERSION_PATCH};${PROJECT_VERSION}")
set(found "${header_MAJOR};${header_MINOR};${header_PATCH};${header_STRING}")
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "include/velm_wmi.h names version ${found} (MAJOR;MINOR;PATCH;STRING), the project "
                      "${expected}: change both together")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/version.txt.new "${PROJECT_VERSION}\n")
configure_file(${CMAKE_BINARY_DIR}/version.txt.new ${CMAKE_BINARY_DIR}/version.txt COPYONLY)
