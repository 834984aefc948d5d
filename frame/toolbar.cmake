# The toolbar, its buttons and the draggable pictures they are.
target_sources(frame PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/tgraphicbutton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tmoveablegraphic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ttoolbar.cpp
)
