# Conferences: comments, topic records, members and the request proxy.
target_sources(store PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cappend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cinfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cstatus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/confdata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conffunc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conffuncctree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conffuncsearch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/confshell.cpp
)
