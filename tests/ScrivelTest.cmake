# scrivel_test(NAME SOURCES a.cpp ... LIBS lib ...)
# One Qt Test program per behaviour area; GUI tests run under the offscreen platform.
function(scrivel_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test Qt6::Widgets)
  target_compile_definitions(${name} PRIVATE
    SCRIVEL_FIXTURES="${SCRIVEL_FIXTURES}")
  add_test(NAME ${name} COMMAND ${name})
  # Saves keep backups in the cache folder: the tests' own, never the user's.
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache" TIMEOUT 300)
endfunction()
