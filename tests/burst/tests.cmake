velm_add_test(burst_test SOURCES burst/burst_test.cpp)
