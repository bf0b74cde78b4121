# cmake -DSOURCE_DIR=<repo> -DCLANG_FORMAT=<program> [-DFILES=<files>] -P CheckFormat.cmake
# Every C++ file the repository tracks is laid out as .clang-format says, so that a
# change shows only what it changes.
cmake_minimum_required(VERSION 3.25)
find_package(Git QUIET)
if(DEFINED FILES)
  set(files ${FILES})  # given, to check the check
elseif(GIT_FOUND AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" ls-files -- "*.h" "*.cpp" WORKING_DIRECTORY "${SOURCE_DIR}"
                  OUTPUT_VARIABLE listed RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "git ls-files failed in ${SOURCE_DIR}")
  endif()
  string(REPLACE "\n" ";" files "${listed}")
else()
  # A source tree without its history: the folders that hold the code.
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp"
       "${SOURCE_DIR}/tests/*.h" "${SOURCE_DIR}/tests/*.cpp" "${SOURCE_DIR}/bench/*.h" "${SOURCE_DIR}/bench/*.cpp")
endif()
list(FILTER files EXCLUDE REGEX "^$")

# One run over all of them; each line laid out otherwise is an error naming its file.
execute_process(COMMAND "${CLANG_FORMAT}" --style=file --dry-run --Werror ${files} WORKING_DIRECTORY "${SOURCE_DIR}"
                ERROR_VARIABLE errors RESULT_VARIABLE failed)
list(LENGTH files count)
if(failed)
  string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: error:" places "${errors}")
  set(unformatted "")
  foreach(p IN LISTS places)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error:$" "" f "${p}")
    list(APPEND unformatted "${f}")
  endforeach()
  list(REMOVE_DUPLICATES unformatted)
  list(JOIN unformatted "\n  " shown)
  if(NOT shown)
    set(shown "${errors}")
  endif()
  message(FATAL_ERROR "Not formatted as .clang-format says (run ${CLANG_FORMAT} -i on them):\n  ${shown}\n")
endif()
message(STATUS "${count} files formatted")
