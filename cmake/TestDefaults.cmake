# What every test of ours runs with, whatever registers it: a time-out, and
# the initial simulated board whatever state file or recording the
# developer's shell names (a test that wants one sets it afterwards, or in
# its own process). velm_add_test calls it; a test added with add_test goes
# through it by name. The configure fails on a test that did not
# (velm_check_tests).
#   velm_test_defaults(test... [TIMEOUT seconds])
# TIMEOUT: for a test that needs longer than the 300 s of the others.
function(velm_test_defaults)
  cmake_parse_arguments(D "" "TIMEOUT" "" ${ARGN})
  if(NOT D_TIMEOUT)
    set(D_TIMEOUT 300)
  endif()
  set_tests_properties(${D_UNPARSED_ARGUMENTS} PROPERTIES TIMEOUT ${D_TIMEOUT})
  set_property(TEST ${D_UNPARSED_ARGUMENTS} APPEND PROPERTY ENVIRONMENT_MODIFICATION
               VELMSIM_STATE=unset: VELMSIM_REPLAY=unset: VELMSIM_BOARD=unset:)
  set_property(GLOBAL APPEND PROPERTY VELM_TESTS_WITH_DEFAULTS ${D_UNPARSED_ARGUMENTS})
endfunction()

# Fails the configure naming each test under the directory dir that did not
# go through velm_test_defaults.
function(velm_check_tests dir)
  get_property(tests DIRECTORY ${dir} PROPERTY TESTS)
  get_property(with_defaults GLOBAL PROPERTY VELM_TESTS_WITH_DEFAULTS)
  foreach(test IN LISTS tests)
    if(NOT test IN_LIST with_defaults)
      message(FATAL_ERROR "the test ${test} (${dir}) has no time-out nor isolation: register it with "
                          "velm_add_test, or call velm_test_defaults(${test}) after add_test")
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    velm_check_tests(${subdirectory})
  endforeach()
endfunction()
