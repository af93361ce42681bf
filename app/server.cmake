# quelmo-server: the room service on its own.
add_executable(quelmo-server ${CMAKE_CURRENT_LIST_DIR}/quelmo_server_main.cpp)
target_link_libraries(quelmo-server PRIVATE quelmo_server CLI11::CLI11 spdlog::spdlog Threads::Threads)
set_target_properties(quelmo-server PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
quelmo_warnings(quelmo-server)

# cmake --install: the server, a systemd unit that checks its settings before it starts, and settings to
# start from (kept if the operator has one already).
include(GNUInstallDirs)
install(TARGETS quelmo-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
configure_file(${CMAKE_CURRENT_LIST_DIR}/quelmo-server.service.in ${CMAKE_BINARY_DIR}/quelmo-server.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/quelmo-server.service DESTINATION lib/systemd/system COMPONENT server)
configure_file(${CMAKE_CURRENT_LIST_DIR}/quelmo-server.json ${CMAKE_BINARY_DIR}/server.json COPYONLY)
install(CODE "
  if(NOT EXISTS \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_SYSCONFDIR}/quelmo/server.json\")
    file(INSTALL \"${CMAKE_BINARY_DIR}/server.json\" DESTINATION \"${CMAKE_INSTALL_FULL_SYSCONFDIR}/quelmo\")
  endif()" COMPONENT server)
