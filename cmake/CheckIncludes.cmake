# cmake -DSOURCE_DIR=<src> [-DPLANT=<lib>:<header>] -P CheckIncludes.cmake
# PLANT checks the check: it counts as one more include of <header> in <lib>.
cmake_minimum_required(VERSION 3.25)
# The libraries under src/, lowest first. Each links only libraries below it (its
# link line in src/<lib>/CMakeLists.txt says which), and includes headers only of
# itself and of the libraries it links, so includes and links tell the same graph,
# and it points downwards:
#   app -> search, exec, check -> workspace -> editor -> ui, store
#   app, exec, check -> run -> store; cli -> run, store
# The interpreter is the store's: its bridge headers are included nowhere else.
set(libraries store run ui editor workspace search exec check app cli)
set(store_private RubyEval.h RubyWrapper.h RubyCall.h StoreProgram.h StoreCall.h GlobalSearch.h SearchRowsData.h CollectionWalk.h
    StoreTesting.h)

set(bad "")
# The libraries of ours that a library links: the scrivel_* names of the
# target_link_libraries of its target (scrivel_<lib>, or the program scrivel-<lib>).
foreach(lib IN LISTS libraries)
  file(READ "${SOURCE_DIR}/${lib}/CMakeLists.txt" text)
  string(REGEX MATCH "target_link_libraries\\((scrivel_${lib}|scrivel-${lib})[^)]*\\)" line "${text}")
  string(REGEX MATCHALL "scrivel_[a-z]+" linked "${line}")
  list(REMOVE_ITEM linked "scrivel_${lib}")
  set(links_${lib} ${lib})
  list(FIND libraries ${lib} rank)
  foreach(l IN LISTS linked)
    string(REPLACE "scrivel_" "" l "${l}")
    list(FIND libraries ${l} lower)
    if(lower LESS 0 OR lower GREATER_EQUAL rank)
      string(APPEND bad "  src/${lib}/CMakeLists.txt links ${l}, which is not below it\n")
    endif()
    list(APPEND links_${lib} ${l})
  endforeach()
endforeach()

file(GLOB dirs LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(dir IN LISTS dirs)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${dir}")
    continue()
  endif()
  if(NOT dir IN_LIST libraries)
    string(APPEND bad "  src/${dir}/ is no known library: give it its place in cmake/CheckIncludes.cmake\n")
    continue()
  endif()
  file(GLOB_RECURSE files "${SOURCE_DIR}/${dir}/*.h" "${SOURCE_DIR}/${dir}/*.cpp")
  foreach(f IN LISTS files)
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
    if(PLANT MATCHES "^${dir}:(.*)$" AND NOT planted)
      list(APPEND lines "#include \"${CMAKE_MATCH_1}\"")
      set(planted TRUE)
    endif()
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+)/([^\"]*)\".*" "\\1;\\2" target "${line}")
      list(GET target 0 library)
      list(GET target 1 header)
      file(RELATIVE_PATH rel "${SOURCE_DIR}/.." "${f}")
      if(NOT library IN_LIST links_${dir})
        string(APPEND bad "  ${rel}: ${line} (src/${dir} does not link ${library})\n")
      elseif(library STREQUAL "store" AND NOT dir STREQUAL "store" AND header IN_LIST store_private)
        string(APPEND bad "  ${rel}: ${line} (the store's own)\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "Includes and links that do not point downwards:\n${bad}")
endif()
