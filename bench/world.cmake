# build/bench/bench_world: "demo scene2" with eight players' avatars over an in-process room server, the
# frame of one of the eight engines, headless.
quelmo_bench(bench_world
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/world/bench_world.cpp
  DEPS quelmo_app quelmo_server quelmo_net quelmo_world quelmo_lobby)
target_compile_definitions(bench_world PRIVATE QUELMO_SOURCE_CONTENT="${CMAKE_SOURCE_DIR}/content")
