konferra_test(store_conference_tests QT
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/recordimages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/conferencefixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cappend_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/topicrecords_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/conference_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/conference_load_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/members_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/confshell_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/indexrace_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/treechange_test.cpp
  LIBS store
)
