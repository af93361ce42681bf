# quelmo-loadtest: rooms full of bots against a room service (whole-process benchmark, not Google Benchmark).
add_executable(quelmo-loadtest
  ${CMAKE_CURRENT_LIST_DIR}/loadtest/loadtest_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loadtest/bot_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loadtest/load_bot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loadtest/raw_forwarder.cpp)
target_include_directories(quelmo-loadtest PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(quelmo-loadtest PRIVATE quelmo_net quelmo_cluster_processes CLI11::CLI11 PkgConfig::HTTPLIB
                                              Threads::Threads)
set_target_properties(quelmo-loadtest PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
if(TARGET quelmo-server)
  add_dependencies(quelmo-loadtest quelmo-server)
endif()
quelmo_warnings(quelmo-loadtest)
