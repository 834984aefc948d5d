konferra_test(store_record_tests QT
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/recordimages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cuserdata_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cuserparts_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cmemberdata_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cdatadesc_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cmgrstatus_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/conflog_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cupdateevent_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/records_damage_test.cpp
  LIBS store
)
