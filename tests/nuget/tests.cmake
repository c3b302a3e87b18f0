# The NuGet packages VelmWmi and VelmWmi.Simulator, made from this build and
# the other width's (VELM_OTHER_BUILD_DIR; ./run passes it), checked and
# installed with Debian's nuget. Skipped while the other width is not built.
set(VELM_OTHER_BUILD_DIR "" CACHE PATH "The build of the other width, for the NuGet package test")
find_program(VELM_NUGET nuget)
find_program(VELM_PYTHON NAMES python3)
find_program(VELM_HOST_CC NAMES cc gcc clang)
find_program(VELM_MCS mcs)
find_program(VELM_MONO mono)
find_program(VELM_XBUILD xbuild)
if(VELM_NUGET AND VELM_PYTHON AND VELM_HOST_CC AND VELM_MCS AND VELM_MONO AND VELM_XBUILD)
  add_test(NAME nuget.package
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/nuget_package
            -DBUILD=${CMAKE_BINARY_DIR} -DOTHER_BUILD=${VELM_OTHER_BUILD_DIR} -DARCH=${VELM_ARCH}
            -DVERSION=${PROJECT_VERSION} -DPYTHON=${VELM_PYTHON} -DHOST_CC=${VELM_HOST_CC} -DMCS=${VELM_MCS}
            -DMONO=${VELM_MONO} -DNUGET=${VELM_NUGET} -DXBUILD=${VELM_XBUILD} -P ${CMAKE_CURRENT_SOURCE_DIR}/nuget/package_test.cmake)
  velm_test_defaults(nuget.package)
  set_tests_properties(nuget.package PROPERTIES SKIP_REGULAR_EXPRESSION "nuget package: skipped")
else()
  message(WARNING "nuget, python3, a host C compiler, mcs, mono or xbuild not found: the NuGet packages are not checked")
endif()
