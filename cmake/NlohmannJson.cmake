# nlohmann-json, header-only (Debian's nlohmann-json3-dev), as the target
# velm_nlohmann_json.  Only its own folder goes on the include path, through
# a link in the build tree: the host's whole /usr/include on a cross
# compiler's path would shadow the target's own headers.
find_path(VELM_NLOHMANN_JSON_ROOT nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(velm_json_include ${CMAKE_BINARY_DIR}/json_include)
file(MAKE_DIRECTORY ${velm_json_include})
file(CREATE_LINK ${VELM_NLOHMANN_JSON_ROOT}/nlohmann ${velm_json_include}/nlohmann SYMBOLIC)
add_library(velm_nlohmann_json INTERFACE)
target_include_directories(velm_nlohmann_json SYSTEM INTERFACE ${velm_json_include})
