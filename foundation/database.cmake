# The record store over the record engine.
target_sources(foundation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/tdatabase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tdbctree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tdbqueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tdbstream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tfile.cpp
)
konferra_link(foundation PUBLIC platform_isam)
