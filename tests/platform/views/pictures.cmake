konferra_test(platform_views_picture_tests QT
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/vdib_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vbitmap_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vport_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vclipdata_test.cpp
  LIBS platform_views
)
