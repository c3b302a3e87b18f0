# velmd: in-process against the simulated firmware (reads, HTTP, service
# body), and velmd.exe with the real parts around it: Prometheus, promtool,
# headless Chromium, the JSON schema of the API, Wine's service manager.

add_library(velmd_test_support STATIC velmd/velmd_client.cpp)
target_link_libraries(velmd_test_support PUBLIC velm_test_support velmd_core PRIVATE velm_warnings)

velm_add_test(velmd_read_tests SOURCES velmd/velmd_read_test.cpp LIBRARIES velmd_test_support)
velm_add_test(velmd_http_tests SOURCES velmd/velmd_http_test.cpp LIBRARIES velmd_test_support)
velm_add_test(velmd_unit_tests SOURCES velmd/velmd_units_test.cpp LIBRARIES velmd_test_support)
velm_add_test(velmd_service_tests SOURCES velmd/velmd_service_test.cpp LIBRARIES velmd_test_support)
