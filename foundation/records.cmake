# Stored records that layers above the foundation share.
target_sources(foundation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/tedittextformat.cpp
)
