quelmo_bench(bench_filter SOURCES filter/bench_filter.cpp DEPS quelmo_lobby)
