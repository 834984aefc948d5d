# Dragging pictures between windows: rectangles, views that take the mouse,
# drawing on a window outside its paint handler, cursor pictures, and
# filled and text boxes.
target_sources(platform_views PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/vbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vcursor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vmouseview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vrectangle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vwindowdisplay.cpp
)
