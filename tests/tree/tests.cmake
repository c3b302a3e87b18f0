# Checks on the sources themselves, run like tests (CONTRIBUTING.md):
# who may include whom, a simulated method for every method the library
# calls, and one export list in the header and the module definition.
foreach(check layers method_rows export_names)
  add_test(NAME tree.${check}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -P ${CMAKE_CURRENT_SOURCE_DIR}/tree/${check}_test.cmake)
  velm_test_defaults(tree.${check})
endforeach()
