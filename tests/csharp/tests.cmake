# The C# binding, compiled with Mono's mcs for this width and checked
# against velm_wmi.h.
find_program(VELM_MCS mcs)
find_program(VELM_MONO mono)
if(VELM_MCS AND VELM_MONO)
  add_test(NAME csharp.binding
    COMMAND ${CMAKE_COMMAND} -DMCS=${VELM_MCS} -DMONO=${VELM_MONO} -DSOURCE=${PROJECT_SOURCE_DIR}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/csharp_binding -DARCH=${VELM_ARCH}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/csharp/binding_test.cmake)
  velm_test_defaults(csharp.binding)
else()
  message(WARNING "mcs or mono not found: the C# binding is not checked")
endif()
