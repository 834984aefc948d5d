# Helpers shared by every folder's CMakeLists.

function(konferra_library name)
  add_library(${name} STATIC ${ARGN})
endfunction()

# Classes register themselves with the class registry from static
# initialisers, which the linker would drop from a plain static archive.
# Every project library is therefore linked whole.
function(konferra_link target scope)
  foreach(dep IN LISTS ARGN)
    if(TARGET ${dep} AND NOT dep MATCHES "::")
      get_target_property(kind ${dep} TYPE)
      if(kind STREQUAL "STATIC_LIBRARY")
        target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
        continue()
      endif()
    endif()
    target_link_libraries(${target} ${scope} ${dep})
  endforeach()
endfunction()

# One GoogleTest executable per tested folder.
# QT: the test needs a QApplication (offscreen), made by the support main.
function(konferra_test name)
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  konferra_link(${name} PRIVATE ${T_LIBS})
  if(T_QT)
    target_link_libraries(${name} PRIVATE konferra_test_support GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  endif()
  target_compile_definitions(${name} PRIVATE KONFERRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# A demonstration program that saves its window as a picture: run headless
# and, where xvfb-run is there, on a real X server. PICTURE is the file
# name's stem; LSAN the suppressions file for the X server's libraries.
function(konferra_demo name)
  cmake_parse_arguments(D "" "PICTURE;LSAN" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${D_SOURCES})
  konferra_link(${name} PRIVATE ${D_LIBS})
  target_link_libraries(${name} PRIVATE konferra_test_support)
  add_test(NAME ${name}_offscreen COMMAND ${name} ${CMAKE_CURRENT_BINARY_DIR}/${D_PICTURE}-offscreen.png)
  set_tests_properties(${name}_offscreen PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  find_program(XVFB_RUN xvfb-run)
  if(XVFB_RUN)
    add_test(NAME ${name}_xvfb
      COMMAND ${XVFB_RUN} -a ${CMAKE_CURRENT_BINARY_DIR}/${name} ${CMAKE_CURRENT_BINARY_DIR}/${D_PICTURE}-xvfb.png)
    set_tests_properties(${name}_xvfb PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${D_LSAN}")
  endif()
endfunction()
