konferra_test(foundation_database_tests QT
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tdbctree_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tdbstore_test.cpp
  LIBS foundation
)
