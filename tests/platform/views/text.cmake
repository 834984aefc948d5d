# Font faces, measuring on a device, and the scroll view.
konferra_test(platform_views_text_tests QT
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/vtext_test.cpp
  LIBS platform_views
)
