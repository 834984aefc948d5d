# Pictures, live graphics, ports, icons and the clipboard.
target_sources(foundation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/tbitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ticon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tlivegraphic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vclipboard.cpp
)
