# The lossy-link shim of the client and the server (datagram_faults.h), and the ENet set-up both share
# (enet_setup.h). Its own file so that builds of the server alone (the fuzzers) can take it without the
# rest of the client library.
quelmo_library(quelmo_net_faults
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/datagram_faults.cpp ${CMAKE_CURRENT_LIST_DIR}/enet_setup.cpp
  DEPS quelmo_protocol
  PRIVATE_DEPS PkgConfig::ENET)
