# build/bench/bench_vehicles: 16 cars and 8 motorbikes lapping the test track against bare Bullet
# raycast vehicles, and each car's straight-line figures.
quelmo_bench(bench_vehicles
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vehicles/bench_vehicles.cpp
  DEPS quelmo_app quelmo_packages quelmo::bullet nlohmann_json::nlohmann_json)
target_compile_definitions(bench_vehicles PRIVATE QUELMO_SOURCE_CONTENT="${CMAKE_SOURCE_DIR}/content")
