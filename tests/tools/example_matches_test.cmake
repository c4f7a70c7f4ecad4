# cmake -DVXGEN=... -DDESC=... -DEXPECTED=... -DOUT=... -P example_matches_test.cmake
# Writes the recording that DESC describes to OUT and fails unless it equals EXPECTED byte for byte.
execute_process(COMMAND ${VXGEN} describe ${DESC} ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "vxgen describe ${DESC} failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${EXPECTED} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${EXPECTED} no longer matches ${DESC}; run examples/make_examples")
endif()
