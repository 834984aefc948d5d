konferra_test(store_record_tests QT
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/recordimages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cuserdata_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cuserparts_test.cpp
  LIBS store
)
