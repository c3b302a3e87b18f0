# The export table of VELM_WMI.dll and its import libraries, included by the
# root beside the target (post-build steps must live in its directory). The
# kit's install rules are in cmake/Kit.cmake.
include(${PROJECT_SOURCE_DIR}/cmake/ModuleDefinition.cmake)
velm_module_definition(VELM_WMI ${PROJECT_SOURCE_DIR}/exports/VELM_WMI.def IMPORT_LIBRARIES)
