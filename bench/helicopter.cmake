# build/bench/bench_helicopter: a frame of 8 flying helicopters (behaviours, physics step), headless.
quelmo_bench(bench_helicopter
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/helicopter/bench_helicopter.cpp
  DEPS quelmo_helicopter quelmo_weapons quelmo_common quelmo_scene)
target_compile_definitions(bench_helicopter PRIVATE QUELMO_SOURCE_CONTENT="${CMAKE_SOURCE_DIR}/content")
