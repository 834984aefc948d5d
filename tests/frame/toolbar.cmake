# The toolbar, its buttons and draggable pictures, against stand-in windows.
konferra_test(frame_toolbar_tests QT
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tmoveablegraphic_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ttoolbar_test.cpp
  LIBS frame)

# The default toolbar in its three styles above a status bar, saved as a
# picture beside the tests, headless and, where there is an X server to
# start, on Xvfb.
add_executable(toolbar_demo ${CMAKE_CURRENT_LIST_DIR}/toolbar_demo.cpp)
konferra_link(toolbar_demo PRIVATE frame)
target_link_libraries(toolbar_demo PRIVATE konferra_test_support)
add_test(NAME toolbar_demo_offscreen COMMAND toolbar_demo ${CMAKE_CURRENT_BINARY_DIR}/toolbars-offscreen.png)
set_tests_properties(toolbar_demo_offscreen PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  add_test(NAME toolbar_demo_xvfb COMMAND ${XVFB_RUN} -a ${CMAKE_CURRENT_BINARY_DIR}/toolbar_demo ${CMAKE_CURRENT_BINARY_DIR}/toolbars-xvfb.png)
  set_tests_properties(toolbar_demo_xvfb PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
endif()
