# The program's own script files in resources/scripts/, compiled into the
# resources library.
file(GLOB script_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scripts/*.mac)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/scripts.cpp
  COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_CURRENT_SOURCE_DIR}/scripts -DOUT=${CMAKE_CURRENT_BINARY_DIR}/scripts.cpp
          -DEXTS=mac -DSTRIP=OFF -DHEADER=resources/scripts.h -DTYPE=KScriptEntry -DFIND=kFindScript
          -P ${CMAKE_CURRENT_SOURCE_DIR}/embed-files.cmake
  DEPENDS ${script_files} ${CMAKE_CURRENT_SOURCE_DIR}/embed-files.cmake
  COMMENT "Compiling the program's scripts")
target_sources(resources PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/scripts.cpp)
