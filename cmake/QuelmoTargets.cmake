# quelmo_library(NAME folder-relative sources... DEPS targets...)
# One static library per folder; our own code builds with -Wall -Wextra -Werror.
function(quelmo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GCC" OR CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports -Wrestrict inside std::string at -O3 (a known false positive of that release).
    target_compile_options(${target} PRIVATE -Wno-restrict)
    if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13 AND NOT QUELMO_SANITIZE)
      # GCC 12 at -O2 and -O3 takes short-string assignments inside std::string for reads of
      # uninitialised bytes. The optimised builds print it as a warning; the sanitizer build (-O1, what
      # CI builds) keeps it an error.
      target_compile_options(${target} PRIVATE -Wno-error=maybe-uninitialized)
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
