add_unit_test(v2_puller_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/reader_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_pointer_input_stream_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/v2_puller_test.cpp
  LIBS vxreader vxgen_lib)
target_include_directories(v2_puller_tests PRIVATE ${PROJECT_SOURCE_DIR})
# The stream under test is a kj::InputStream: its header names the runtime.
find_package(CapnProto REQUIRED)
target_link_libraries(v2_puller_tests PRIVATE CapnProto::kj)
