# Saves keep backups in the cache folder: the tests get their own, never the user's,
# emptied before every run so it does not grow from run to run.
set(SCRIVEL_TEST_CACHE ${CMAKE_BINARY_DIR}/test-cache)
add_test(NAME test_cache_emptied COMMAND ${CMAKE_COMMAND} -E rm -rf ${SCRIVEL_TEST_CACHE})
set_tests_properties(test_cache_emptied PROPERTIES FIXTURES_SETUP test_cache)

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
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CACHE_HOME=${SCRIVEL_TEST_CACHE}" FIXTURES_REQUIRED test_cache
    TIMEOUT 300)
endfunction()
