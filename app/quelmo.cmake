quelmo_library(quelmo_app SOURCES game.cpp options.cpp registry.cpp script.cpp watch.cpp windowed.cpp
  DEPS quelmo_core quelmo_scene quelmo_input quelmo_storage quelmo_audio quelmo_render quelmo_anim quelmo_packages quelmo_physics quelmo_nav quelmo_common quelmo_ui quelmo_lobby quelmo_chat quelmo_world quelmo_character quelmo_helicopter quelmo_weapons quelmo_enemies quelmo_missions CLI11::CLI11
  PRIVATE_DEPS SDL2::SDL2)
# The room service: the engine's client, and the server the game runs inside itself when none is set.
target_link_libraries(quelmo_app PRIVATE quelmo_net quelmo_server)
target_compile_definitions(quelmo_app PRIVATE QUELMO_SOURCE_CONTENT="${CMAKE_SOURCE_DIR}/content")

add_executable(quelmo main.cpp)
target_link_libraries(quelmo PRIVATE quelmo_app quelmo_audio)
quelmo_warnings(quelmo)
set_target_properties(quelmo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
