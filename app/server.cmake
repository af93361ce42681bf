# quelmo-server: the room service on its own.
add_executable(quelmo-server ${CMAKE_CURRENT_LIST_DIR}/quelmo_server_main.cpp)
target_link_libraries(quelmo-server PRIVATE quelmo_server CLI11::CLI11 spdlog::spdlog Threads::Threads)
set_target_properties(quelmo-server PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
quelmo_warnings(quelmo-server)
