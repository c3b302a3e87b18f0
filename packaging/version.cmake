# Prints the project's version, read from the project() line of the root
# CMakeLists.txt, for scripts that run before any build exists:
#   cmake -P packaging/version.cmake
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../CMakeLists.txt project_line REGEX "^project\\(VELM_WMI VERSION ")
if(NOT project_line MATCHES "VERSION ([0-9]+[.][0-9]+[.][0-9]+)")
  message(FATAL_ERROR "no version in the project() line of CMakeLists.txt")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${CMAKE_MATCH_1})
