find_package(GTest REQUIRED)
include(GoogleTest)

# Every test carries the label quick or slow; VX_QUICK=1 scripts/test runs only the quick ones.
# Those of the Qt parts are labelled gui as well, the end-to-end ones integration.

# add_unit_test(name SOURCES ... LIBS ... [SLOW pattern...]): one GoogleTest executable whose cases
# ctest lists one by one, labelled quick; the cases that the SLOW patterns (GoogleTest filters,
# such as Suite.Case or Suite.*) name take a second or more and are labelled slow instead.
function(add_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SLOW" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main vx_warnings)
  if(ARG_SLOW)
    list(JOIN ARG_SLOW ":" slow)
    gtest_discover_tests(${name} TEST_FILTER "-${slow}" DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS quick)
    gtest_discover_tests(${name} TEST_FILTER "${slow}" DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS slow)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS quick)
  endif()
endfunction()
