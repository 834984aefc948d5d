konferra_test(platform_views_kernel_tests QT
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/vkernel_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vmdi_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vtexteditor_test.cpp
  LIBS platform_win
)
