# scrivel_ruby_programs(TARGET NAME PREFIX FILES a.rb ...)
# Carries the Ruby programs as resources under PREFIX: each source, and beside it as
# NAME.iseq its instructions compiled by the Ruby the app embeds, when a Ruby of that
# version is here to compile them (the app falls back to the source where they are
# missing or made by another Ruby).
string(REGEX MATCH "^[0-9]+\\.[0-9]+" ruby_minor "${RUBY_VERSION}")
find_program(SCRIVEL_RUBY_EXECUTABLE NAMES ruby${ruby_minor} ruby
             DOC "The ruby program of the embedded Ruby, to compile the Ruby the app carries")
set(SCRIVEL_RUBY_BINARIES OFF)
if(SCRIVEL_RUBY_EXECUTABLE)
  pkg_get_variable(SCRIVEL_RUBY_ABI ${SCRIVEL_RUBY_MODULE} ruby_version)
  execute_process(COMMAND ${SCRIVEL_RUBY_EXECUTABLE} -e "print RbConfig::CONFIG['ruby_version']"
                  OUTPUT_VARIABLE found_abi RESULT_VARIABLE failed)
  if(NOT failed AND found_abi STREQUAL SCRIVEL_RUBY_ABI)
    set(SCRIVEL_RUBY_BINARIES ON)
  endif()
endif()
if(NOT SCRIVEL_RUBY_BINARIES)
  message(STATUS "No ruby ${SCRIVEL_RUBY_ABI} to compile the carried Ruby with: it is compiled when the app starts")
endif()

function(scrivel_ruby_programs target name)
  cmake_parse_arguments(R "" "PREFIX" "FILES" ${ARGN})
  set(resources ${R_FILES})
  if(SCRIVEL_RUBY_BINARIES)
    foreach(f IN LISTS R_FILES)
      get_filename_component(base ${f} NAME)
      set(out ${CMAKE_CURRENT_BINARY_DIR}/${base}.iseq)
      add_custom_command(OUTPUT ${out}
        COMMAND ${SCRIVEL_RUBY_EXECUTABLE} --disable-gems ${CMAKE_SOURCE_DIR}/cmake/compile_ruby.rb
                ${CMAKE_CURRENT_SOURCE_DIR}/${f} ${out} ${base}
        DEPENDS ${f} ${CMAKE_SOURCE_DIR}/cmake/compile_ruby.rb
        COMMENT "Compiling ${f}" VERBATIM)
      set_source_files_properties(${out} PROPERTIES QT_RESOURCE_ALIAS ${f}.iseq)
      list(APPEND resources ${out})
    endforeach()
  endif()
  qt_add_resources(${target} ${name} PREFIX ${R_PREFIX} FILES ${resources})
endfunction()
