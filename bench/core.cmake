quelmo_bench(bench_core SOURCES core/bench_core.cpp DEPS quelmo_core quelmo_ui)
