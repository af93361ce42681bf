# build/bench/bench_weapons: 200 missiles (half seeking) and 200 bombs with their trails, then their
# impacts, headless.
quelmo_bench(bench_weapons
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/weapons/bench_weapons.cpp
  DEPS quelmo_weapons quelmo_helicopter quelmo_common quelmo_scene)
target_compile_definitions(bench_weapons PRIVATE QUELMO_SOURCE_CONTENT="${CMAKE_SOURCE_DIR}/content")
