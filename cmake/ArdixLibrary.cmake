# ardix_library(<name> DIR <folder> [LINK <targets...>] [EXCLUDE <files...>]
#               [SHARDS <count>] [OWN_TEST_PCH])
#
# Makes one static library from the *.cpp files under the folder, subfolders
# included (tests and the EXCLUDE files, relative to the folder, left out), and,
# when the folder has *_test.cpp files, one GoogleTest executable for them.
# Sources are globbed so that adding a file needs no edit here. A test program
# that runs long is split into SHARDS test entries (GoogleTest's own sharding:
# each entry runs every SHARDS-th test), so that the entries spread over the
# test jobs. OWN_TEST_PCH gives the test program a precompiled header of its
# own, for a library whose links add compile options (see ardix_test_compile).

set(ARDIX_CORPUS_DIR "${CMAKE_SOURCE_DIR}/../shared/corpus" CACHE PATH "Shared sample documents")
set(ARDIX_IDML_REFERENCE_DIR "${CMAKE_SOURCE_DIR}/../shared/idml-reference" CACHE PATH "IDML specification and schemas")

option(ARDIX_UNITY "Compile the sources of each library and test program in batches" ON)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ARDIX_UNITY_BATCH_SIZE 16 CACHE STRING "Test sources compiled together in one batch")
set(ARDIX_UNITY_LIBRARY_BATCH_SIZE 16 CACHE STRING "Library sources compiled together in one batch")

function(ardix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

function(ardix_library name)
  cmake_parse_arguments(ARG "OWN_TEST_PCH" "DIR;SHARDS" "LINK;EXCLUDE" ${ARGN})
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
    ardix_unity(${name} ${ARDIX_UNITY_LIBRARY_BATCH_SIZE})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()

  if(ARDIX_BUILD_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ardix_testing GTest::gtest_main)
    ardix_warnings(${name}_tests)
    if(ARG_OWN_TEST_PCH)
      ardix_test_compile(${name}_tests OWN_PCH)
    else()
      ardix_test_compile(${name}_tests)
    endif()
    if(NOT ARG_SHARDS)
      set(ARG_SHARDS 1)
    endif()
    ardix_add_gtest(${name} ${name}_tests ${ARG_SHARDS})
  endif()
endfunction()

# ardix_unity(<target> <batch size>): compiles the target's sources in
# batches (a unity build). Most of a file's compile time goes to the inline
# code of the headers it includes (the model, the standard library, the test
# framework), which a batch compiles once. Files that define the same
# file-scope name go into different batches (cmake/unity_groups.py), worked
# out again whenever a source changes.
function(ardix_unity target size)
  if(NOT ARDIX_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(TRANSFORM sources PREPEND "${CMAKE_SOURCE_DIR}/" REGEX "^[^/]")
  list(JOIN sources "|" joined)
  set_property(GLOBAL APPEND PROPERTY ARDIX_UNITY_MANIFEST "${target}\t${size}\t${joined}")
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  get_property(deferred GLOBAL PROPERTY ARDIX_UNITY_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY ARDIX_UNITY_DEFERRED TRUE)
    cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL ardix_unity_groups)
  endif()
endfunction()

# ardix_unity_groups(): works out the batches of every target ardix_unity
# named, in one run of cmake/unity_groups.py once all targets exist.
function(ardix_unity_groups)
  get_property(manifest GLOBAL PROPERTY ARDIX_UNITY_MANIFEST)
  set(folder "${CMAKE_BINARY_DIR}/unity_groups")
  file(MAKE_DIRECTORY "${folder}")
  list(JOIN manifest "\n" text)
  file(WRITE "${folder}/targets.tsv" "${text}\n")
  execute_process(COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/cmake/unity_groups.py"
    "${folder}/targets.tsv" "${folder}/groups.cmake" COMMAND_ERROR_IS_FATAL ANY)
  include("${folder}/groups.cmake")
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/cmake/unity_groups.py")
endfunction()

# ardix_test_compile(<target> [OWN_PCH]): how a test program is compiled: in
# batches, with the test framework and the standard headers every test
# includes precompiled once for all test programs (they are compiled with the
# same options; the compiler refuses a header made with other options).
# OWN_PCH makes one for the program alone, for a program whose links add
# options of their own.
function(ardix_test_compile target)
  cmake_parse_arguments(ARG "OWN_PCH" "" "" ${ARGN})
  ardix_unity(${target} ${ARDIX_UNITY_BATCH_SIZE})
  ardix_test_options(${target})
  if(ARG_OWN_PCH)
    ardix_test_headers(${target})
    return()
  endif()
  if(NOT TARGET ardix_test_pch)
    # The shared header is made by a target of its own, an empty source
    # compiled as the tests are.
    set(source "${CMAKE_BINARY_DIR}/ardix_test_pch.cpp")
    if(NOT EXISTS "${source}")
      file(WRITE "${source}" "// The test programs' precompiled header is made with this file.\n")
    endif()
    add_library(ardix_test_pch OBJECT "${source}")
    target_link_libraries(ardix_test_pch PRIVATE GTest::gtest)
    ardix_warnings(ardix_test_pch)
    ardix_test_options(ardix_test_pch)
    ardix_test_headers(ardix_test_pch)
  endif()
  target_precompile_headers(${target} REUSE_FROM ardix_test_pch)
endfunction()

# ardix_test_options(<target>): the compile options of test code.
function(ardix_test_options target)
  # The sanitizers stay on for the tests' own code, but it is not optimised:
  # the work a test calls runs in the optimised libraries, and unoptimised
  # test code compiles in half the time.
  if(ARDIX_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -O0)
  endif()
  # The tests leave out members of designated initializers on purpose, which
  # Clang counts as missing; GCC does not.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:Clang>:-Wno-missing-field-initializers>)
endfunction()

# ardix_test_headers(<target>): the headers precompiled for test code.
function(ardix_test_headers target)
  target_precompile_headers(${target} PRIVATE
    <gtest/gtest.h> <algorithm> <cstdint> <cstring> <filesystem> <functional> <map>
    <memory> <set> <string> <string_view> <unordered_map> <utility> <vector>)
endfunction()

# ardix_add_gtest(<name> <program> <shards>): the program's test entries. One
# entry runs many tests: a process per test case would spend most of the run
# starting sanitizer runtimes.
function(ardix_add_gtest name program shards)
  if(shards GREATER 1)
    math(EXPR last "${shards} - 1")
    foreach(index RANGE ${last})
      math(EXPR number "${index} + 1")
      add_test(NAME ${name}_${number}_of_${shards} COMMAND ${program} --gtest_brief=1
        WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}")
      set_tests_properties(${name}_${number}_of_${shards} PROPERTIES TIMEOUT 900
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${program} --gtest_brief=1
      WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}")
    set_tests_properties(${name} PROPERTIES TIMEOUT 900)
  endif()
endfunction()
