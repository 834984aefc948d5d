konferra_test(foundation_record_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tedittextformat_test.cpp
  LIBS foundation
)
