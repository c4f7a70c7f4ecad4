add_unit_test(queue_tests
  SOURCES bit_memcpy_test.cpp byte_queue_test.cpp
  LIBS vxreader)
