konferra_test(foundation_picture_tests QT
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tbitmap_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tlivegraphic_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vclipboard_test.cpp
  LIBS foundation
)
