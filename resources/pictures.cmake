# The pictures in resources/pictures/, compiled into the resources library.
file(GLOB picture_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/pictures/*.bmp ${CMAKE_CURRENT_SOURCE_DIR}/pictures/*.png)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/pictures.cpp
  COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_CURRENT_SOURCE_DIR}/pictures -DOUT=${CMAKE_CURRENT_BINARY_DIR}/pictures.cpp
          -DEXTS=bmp:png -DSTRIP=ON -DHEADER=resources/pictures.h -DTYPE=KPictureEntry -DFIND=kFindPicture
          -P ${CMAKE_CURRENT_SOURCE_DIR}/embed-files.cmake
  DEPENDS ${picture_files} ${CMAKE_CURRENT_SOURCE_DIR}/embed-files.cmake
  COMMENT "Compiling the pictures")
target_sources(resources PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/pictures.cpp)
