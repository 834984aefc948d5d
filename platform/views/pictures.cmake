# The GUI part's pictures: displays, bitmaps and device-independent blocks,
# ports and their tools, icons, and clipboard access.
find_package(Qt6 REQUIRED COMPONENTS Gui Svg)
target_sources(platform_views PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/vdisplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vdib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vbitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vdrawtools.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vicon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vclipdata.cpp
)
target_link_libraries(platform_views PUBLIC Qt6::Gui Qt6::Svg)
konferra_link(platform_views PUBLIC resources)
