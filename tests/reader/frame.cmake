add_unit_test(reader_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/reader_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/driver_progress_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reader_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/header_derivation_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/record_assembly_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/decode_plan_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/random_recording.cpp
    ${CMAKE_CURRENT_LIST_DIR}/v1_puller_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/v3_puller_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rows_in_recording_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/deferred_payload_test.cpp
  LIBS vxreader vxgen_lib
  SLOW DeferredPayload.RandomRecordingsGiveTheSameRows DeferredPayload.ChunksLeftInTheFileAreReadBackInOrder
       DeferredPayload.StreamStopsPastItsBacklogOfWaitingChunks
       DeferredPayload.SkewedChannelsGiveTheSameRowsFromLittleMemory DeferredPayload.TinyChunksGiveTheSameRows)
target_include_directories(reader_tests PRIVATE ${PROJECT_SOURCE_DIR})
