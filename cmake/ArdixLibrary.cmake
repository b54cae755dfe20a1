# ardix_library(<name> DIR <folder> [LINK <targets...>] [EXCLUDE <files...>])
#
# Makes one static library from the *.cpp files under the folder, subfolders
# included (tests and the EXCLUDE files, relative to the folder, left out), and,
# when the folder has *_test.cpp files, one GoogleTest executable for them.
# Sources are globbed so that adding a file needs no edit here.

set(ARDIX_CORPUS_DIR "${CMAKE_SOURCE_DIR}/../shared/corpus" CACHE PATH "Shared sample documents")
set(ARDIX_IDML_REFERENCE_DIR "${CMAKE_SOURCE_DIR}/../shared/idml-reference" CACHE PATH "IDML specification and schemas")

function(ardix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

function(ardix_library name)
  cmake_parse_arguments(ARG "" "DIR" "LINK;EXCLUDE" ${ARGN})
  set(folder "${CMAKE_SOURCE_DIR}/${ARG_DIR}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${folder}/*_test.cpp")
  if(tests)
    list(REMOVE_ITEM sources ${tests})
  endif()
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources "${folder}/${excluded}")
  endforeach()

  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
    ardix_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()

  if(ARDIX_BUILD_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ardix_testing GTest::gtest_main)
    ardix_warnings(${name}_tests)
    # One test entry per program: a process per test case would spend most of
    # the run starting sanitizer runtimes.
    add_test(NAME ${name} COMMAND ${name}_tests --gtest_brief=1
      WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}")
    set_tests_properties(${name} PROPERTIES TIMEOUT 900)
  endif()
endfunction()
