# build/bench/bench_enemies: 20 flak guns firing at a helicopter, 10 enemy helicopters and 10 tanks on the
# navigation mesh, for 60 s of game time, headless.
quelmo_bench(bench_enemies
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/enemies/bench_enemies.cpp
  DEPS quelmo_enemies quelmo_weapons quelmo_helicopter quelmo_common quelmo_scene)
target_compile_definitions(bench_enemies PRIVATE QUELMO_SOURCE_CONTENT="${CMAKE_SOURCE_DIR}/content")
