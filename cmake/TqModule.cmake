# tq_module(<target> [SHARED] [DEPS <targets>...])
#
# One library per source folder. Sources are every .cpp below the folder, so
# adding a file needs no edit here; a folder without sources yet becomes an
# interface target so that dependants link it already.
function(tq_module target)
  cmake_parse_arguments(M "SHARED" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # A program's entry point (<name>_main.cpp) belongs to its executable.
  list(FILTER srcs EXCLUDE REGEX "_main\\.cpp$")
  # A subfolder with a CMakeLists.txt of its own is a module of its own.
  file(GLOB_RECURSE subs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(sub ${subs})
    get_filename_component(dir ${sub} DIRECTORY)
    list(FILTER srcs EXCLUDE REGEX "^${dir}/")
  endforeach()
  if(srcs)
    if(M_SHARED)
      add_library(${target} SHARED ${srcs})
    else()
      add_library(${target} STATIC ${srcs})
    endif()
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${M_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()
endfunction()

# tq_module_tests(<folder> <module targets>...)
#
# One test program per source folder, from every .cpp under tests/<folder>.
function(tq_module_tests folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" name "test_${folder}")
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} tq_testsupport GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DISCOVERY_MODE PRE_TEST
    # One variable only: this CMake splits a list-valued property apart (and
    # the properties after it with it). The test data folder is compiled
    # into the test support library instead.
    PROPERTIES ENVIRONMENT "TQ_HEADLESS=1"
               TIMEOUT 300)
endfunction()

# tq_program(<name> <entry source> DEPS <targets>...)
#
# A deliverable program, built once its entry point exists.
function(tq_program name entry)
  cmake_parse_arguments(P "" "" "DEPS" ${ARGN})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${entry})
    add_executable(${name} ${entry})
    target_link_libraries(${name} PRIVATE ${P_DEPS})
  endif()
endfunction()
