# Text for the editors: font faces and their substitutes, measuring on a
# port's device, and the scroll view an editor is built on.
target_sources(platform_views PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/vfontfaces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vportmeasure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vscrollview.cpp
)
