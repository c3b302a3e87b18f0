# The release: the version in every place that shows it, the same bytes
# from the same sources wherever they are built and archived, and a host
# built from nothing but an unpacked kit archive.
velm_add_test(version_resource_test SOURCES release/version_resource_test.cpp LIBRARIES version)

find_program(VELM_PYTHON NAMES python3)
find_package(Git QUIET)
if(MINGW AND CMAKE_CROSSCOMPILING AND VELM_PYTHON)
  # The copies of the tree are of the files git knows: a checkout is needed.
  if(Git_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    add_test(NAME release.reproducible_build
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/reproducible_build
              -DGENERATOR=${CMAKE_GENERATOR} -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE} -DGIT=${GIT_EXECUTABLE}
              -P ${CMAKE_CURRENT_SOURCE_DIR}/release/reproducible_build_test.cmake)
    velm_test_defaults(release.reproducible_build TIMEOUT 600)
  endif()
  add_test(NAME release.reproducible_archive
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/reproducible_archive
            -DPYTHON=${VELM_PYTHON} -P ${CMAKE_CURRENT_SOURCE_DIR}/release/reproducible_archive_test.cmake)
  add_test(NAME release.kit_archive_host
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DBUILD=${CMAKE_BINARY_DIR}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/kit_archive_host -DARCH=${VELM_ARCH} -DVERSION=${PROJECT_VERSION}
            -DGENERATOR=${CMAKE_GENERATOR} -DTOOLCHAIN_FILE=${VELM_KIT_TOOLCHAIN}
            -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR} -DPYTHON=${VELM_PYTHON}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/release/kit_archive_host_test.cmake)
  velm_test_defaults(release.reproducible_archive release.kit_archive_host TIMEOUT 600)
endif()
