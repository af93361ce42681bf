# quelmo_library(NAME folder-relative sources... DEPS targets...)
# One static library per folder; our own code builds with -Wall -Wextra -Werror.

# Compile time (CI may have two cores; tests/README.md has the figures):
# - batched builds: each target's sources are compiled in batches of QUELMO_BATCH_SIZE files, one
#   translation unit a batch, so the headers they share are read and their inline code generated once a
#   batch. File-local names (anonymous namespaces, statics) must therefore differ across the files of
#   one target; a source that must stand alone sets the source property QUELMO_STANDALONE.
# - precompiled headers: the standard library and the big third-party headers are parsed once for the
#   whole build (see quelmo_precompiled_headers below), not once a translation unit.
option(QUELMO_BATCHED "Compile each target's sources in batches (batched build)" ON)
set(QUELMO_BATCH_SIZE 8 CACHE STRING "Sources a source batch holds")
option(QUELMO_PCH "Precompile the standard and third-party headers that most sources include" ON)

# Puts the C++ sources of `target` into batch files of QUELMO_BATCH_SIZE sources each (0: one batch),
# which include them; the sources themselves are then compiled only through their batch. A batch file
# is rewritten only when its list changes, so a new configure rebuilds nothing that did not change.
function(quelmo_batch_sources target)
  get_target_property(sources ${target} SOURCES)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.batches)
  set(batched "")
  set(text "")
  set(count 0)
  set(index 0)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    get_source_file_property(alone ${source} QUELMO_STANDALONE)
    if(alone)
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
    string(APPEND text "#include \"${path}\"\n")
    list(APPEND batched ${source})
    math(EXPR count "${count} + 1")
    if(QUELMO_BATCH_SIZE GREATER 0 AND count EQUAL QUELMO_BATCH_SIZE)
      file(CONFIGURE OUTPUT ${folder}/batch_${index}.cxx CONTENT "${text}" @ONLY)
      target_sources(${target} PRIVATE ${folder}/batch_${index}.cxx)
      math(EXPR index "${index} + 1")
      set(text "")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    file(CONFIGURE OUTPUT ${folder}/batch_${index}.cxx CONTENT "${text}" @ONLY)
    target_sources(${target} PRIVATE ${folder}/batch_${index}.cxx)
  endif()
  if(batched)
    set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
  endif()
endfunction()

# Our warnings, and the compile-time settings above; every target of ours calls it.
function(quelmo_warnings target)
  quelmo_warning_flags(${target})
  if(QUELMO_BATCHED)
    # Once the folder's CMakeLists.txt is read, so that sources and properties set after this call count.
    # (A deferred call reads its arguments when it runs: the name goes in as text.)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL quelmo_batch_sources [[${target}]])")
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # A batch includes the sources like headers, so GCC takes a class of a source that holds a member
      # of a type from that source's anonymous namespace for a header's class doing so.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(QUELMO_PCH AND TARGET quelmo_pch_engine)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(folder MATCHES "^tests(/|$)")
      target_link_libraries(${target} PRIVATE quelmo_pch_tests_deps)
      target_precompile_headers(${target} REUSE_FROM quelmo_pch_tests)
    elseif(NOT folder STREQUAL "protocol")
      # (protocol/ stands on the standard library alone; no third-party header is put in its view.)
      target_link_libraries(${target} PRIVATE quelmo_pch_engine_deps)
      target_precompile_headers(${target} REUSE_FROM quelmo_pch_engine)
    endif()
  endif()
endfunction()

# The two shared precompiled headers: quelmo_pch_engine for the engine, the game and the executables,
# quelmo_pch_tests (the same and GoogleTest) for tests/. Called once the global compile options are set,
# since a precompiled header serves only sources compiled with the options and macros it was made with:
# each user links the same _deps target as its header's maker, and GCC refuses (an error under -Werror)
# a header made with other macros.
function(quelmo_precompiled_headers)
  if(NOT QUELMO_PCH OR QUELMO_FUZZ)
    return()
  endif()
  set(std_headers
    <algorithm> <any> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
    <deque> <filesystem> <fstream> <functional> <iterator> <limits> <map> <memory> <mutex> <numbers>
    <optional> <random> <set> <span> <sstream> <stdexcept> <string> <string_view> <thread> <typeindex>
    <unordered_map> <utility> <variant> <vector>)
  set(engine_headers
    <glm/glm.hpp> <glm/gtc/matrix_transform.hpp> <glm/gtc/quaternion.hpp> <nlohmann/json.hpp>
    <spdlog/spdlog.h>)
  set(empty ${CMAKE_BINARY_DIR}/quelmo_pch.cpp)
  file(WRITE ${empty} "// The maker of the shared precompiled headers; holds no code.\n")

  add_library(quelmo_pch_engine_deps INTERFACE)
  target_link_libraries(quelmo_pch_engine_deps INTERFACE glm::glm nlohmann_json::nlohmann_json spdlog::spdlog fmt::fmt)
  add_library(quelmo_pch_engine STATIC ${empty})
  target_link_libraries(quelmo_pch_engine PRIVATE quelmo_pch_engine_deps)
  target_precompile_headers(quelmo_pch_engine PRIVATE ${std_headers} ${engine_headers})
  quelmo_warning_flags(quelmo_pch_engine)

  add_library(quelmo_pch_tests_deps INTERFACE)
  target_link_libraries(quelmo_pch_tests_deps INTERFACE quelmo_pch_engine_deps GTest::gtest GTest::gmock)
  add_library(quelmo_pch_tests STATIC ${empty})
  target_link_libraries(quelmo_pch_tests PRIVATE quelmo_pch_tests_deps)
  target_precompile_headers(quelmo_pch_tests PRIVATE ${std_headers} ${engine_headers} <gtest/gtest.h> <gmock/gmock.h>)
  quelmo_warning_flags(quelmo_pch_tests)
endfunction()

function(quelmo_warning_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GCC" OR CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports -Wrestrict inside std::string at -O3 (a known false positive of that release).
    target_compile_options(${target} PRIVATE -Wno-restrict)
    if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13 AND NOT QUELMO_SANITIZE)
      # GCC 12 at -O2 and -O3 takes short-string assignments inside std::string for reads of
      # uninitialised bytes, and, once the inliner has seen a whole source batch, string concatenation
      # and moves of strings into vectors for copies past an object's end or over the largest object
      # size (-Wstringop-overflow, -Wstringop-overread, -Warray-bounds inside char_traits::copy). The
      # optimised builds print these as warnings; the sanitizer build (-O1, what CI builds) keeps them
      # errors.
      target_compile_options(${target} PRIVATE -Wno-error=maybe-uninitialized -Wno-error=stringop-overflow
        -Wno-error=stringop-overread -Wno-error=array-bounds)
    endif()
  endif()
endfunction()

function(quelmo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  quelmo_warnings(${name})
endfunction()

# quelmo_test(NAME SOURCES... DEPS...): a GoogleTest executable whose cases ctest runs one by one.
function(quelmo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} quelmo_testing GTest::gtest GTest::gmock GTest::gtest_main)
  quelmo_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QUELMO_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
endfunction()

function(quelmo_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  quelmo_warnings(${name})
endfunction()
