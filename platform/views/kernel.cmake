# The GUI kernel of the class library: the message loop, timers, key codes,
# menus, windows, views, the MDI windows, the dialog base and the text
# editor.
target_sources(platform_views PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/vcanvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vkeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vmdi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vmenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vnotifier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vtext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vtexteditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vtimer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vwindow.cpp
)
