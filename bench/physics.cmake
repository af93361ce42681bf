# build/bench/bench_physics: our physics layer against a bare Bullet world with the same bodies.
quelmo_bench(bench_physics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics/bench_physics.cpp
  DEPS quelmo_physics quelmo::bullet)
