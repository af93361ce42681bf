# A stateful fuzzer of the lobby and room logic (server/lobby_service.h), driven without the transport.
add_executable(quelmo_fuzz_room_logic ${CMAKE_CURRENT_LIST_DIR}/room_logic_fuzzer.cpp)
target_include_directories(quelmo_fuzz_room_logic PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(quelmo_fuzz_room_logic PRIVATE quelmo_server)
target_link_options(quelmo_fuzz_room_logic PRIVATE -fsanitize=fuzzer)
quelmo_warnings(quelmo_fuzz_room_logic)
