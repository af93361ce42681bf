# One libFuzzer target per decoder of the room service's messages.
foreach(side client server)
  set(target quelmo_fuzz_protocol_${side}_message)
  add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/protocol_${side}_message_fuzzer.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE quelmo_protocol)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  quelmo_warnings(${target})
endforeach()
