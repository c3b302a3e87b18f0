velm_add_test(threaded_test SOURCES threaded/threaded_test.cpp)
