# The docs against the tree: links into it lead somewhere, the table of
# exports is the .def's, and every velmctl example runs on the simulated
# board and prints what the docs show.  The files are found at each run
# (README.md, CONTRIBUTING.md, docs/**/*.md).
find_program(VELM_PYTHON NAMES python3)
if(VELM_PYTHON)
  add_test(NAME docs.links COMMAND ${VELM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/docs/docs_check.py links
                                   ${PROJECT_SOURCE_DIR})
  add_test(NAME docs.exports COMMAND ${VELM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/docs/docs_check.py exports
                                     ${PROJECT_SOURCE_DIR})
  velm_test_defaults(docs.links docs.exports)
endif()
# velmctl_stepped: velmctl on a board whose clock moves only by velmctl's own
# waits, so an example prints the same at every run.
if(VELM_PYTHON AND CMAKE_HOST_UNIX AND CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME docs.velmctl_examples
    COMMAND ${VELM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/docs/docs_check.py examples ${PROJECT_SOURCE_DIR}
            ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:velmctl_stepped>)
  velm_test_defaults(docs.velmctl_examples TIMEOUT 900)
endif()
