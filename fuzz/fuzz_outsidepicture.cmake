songvane_fuzzer(fuzz_outsidepicture
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_outsidepicture.cpp
  ${CMAKE_SOURCE_DIR}/core/OutsidePicture.cpp)
target_link_libraries(fuzz_outsidepicture PRIVATE Qt5::Gui Qt5::Concurrent)
