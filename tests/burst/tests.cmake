velm_add_test(burst_test SOURCES burst/burst_test.cpp)
# The length check on its own: a request too long for a BSTR needs no gigabytes.
velm_add_test(request_length_test SOURCES burst/request_length_test.cpp ${PROJECT_SOURCE_DIR}/operations/hex_text.cpp)
target_include_directories(request_length_test PRIVATE ${PROJECT_SOURCE_DIR})
velm_add_test(hex_codec_test SOURCES burst/hex_codec_test.cpp ${PROJECT_SOURCE_DIR}/operations/hex_text.cpp)
target_include_directories(hex_codec_test PRIVATE ${PROJECT_SOURCE_DIR})
