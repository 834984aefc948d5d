# The stored records of users, members, the manager status, the change log
# and the update queue.
target_sources(store PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cdatadesc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cmemberdata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cmgrstatus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conflog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cupdateevent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cuserbig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cuserconfs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cuserdata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cuserpart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cuserpict.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cuserquick.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ownedobjects.cpp
)
