add_unit_test(spec_language_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/text_scan_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/number_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/record_spec_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/processing_spec_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/output_spec_test.cpp
  LIBS vxreader)
target_include_directories(spec_language_tests PRIVATE ${PROJECT_SOURCE_DIR})
