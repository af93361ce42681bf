/*
 * Runs a Server on a background thread of the calling process. The listen step happens on the
 * caller's thread, so its failure returns before any thread exists, and the port is already known
 * when start() succeeds.
 */
#include "server/embedded_server.h"

namespace quelmo::server {

protocol::Result<std::unique_ptr<EmbeddedServer>> EmbeddedServer::start(ServerSettings settings,
                                                                        std::shared_ptr<spdlog::logger> log) {
  using R = protocol::Result<std::unique_ptr<EmbeddedServer>>;
  settings.bindAddress = "127.0.0.1";
  settings.port = 0;
  std::unique_ptr<EmbeddedServer> embedded(new EmbeddedServer());
  embedded->server_ = std::make_unique<Server>(std::move(settings), std::move(log));
  auto port = embedded->server_->start();
  if (!port.ok()) return R::failure(port.error());
  embedded->port_ = port.value();
  embedded->loop_ = std::thread([server = embedded->server_.get()] { server->run(); });
  return embedded;
}

EmbeddedServer::~EmbeddedServer() {
  // run() has to be told to end first, or the join could wait forever.
  if (server_) server_->requestStop();
  if (loop_.joinable()) loop_.join();
}

}  // namespace quelmo::server
