/*
 * Serves two read-only pages over HTTP from a thread of its own. The page functions are called on
 * the HTTP server's threads, not on the one that called start(), so they must be fit for that.
 */
#include "server/ops_http.h"

#include <httplib.h>

namespace quelmo::server {

OpsHttp::OpsHttp() = default;

OpsHttp::~OpsHttp() {
  stop();
}

protocol::Result<uint16_t> OpsHttp::start(const std::string& address, uint16_t port, Pages pages) {
  using R = protocol::Result<uint16_t>;
  if (http_) return R::failure("http: already serving");
  http_ = std::make_unique<httplib::Server>();
  http_->Get("/status", [status = pages.status](const httplib::Request&, httplib::Response& response) {
    response.set_content(status(), "application/json");
  });
  http_->Get("/metrics", [metrics = pages.metrics](const httplib::Request&, httplib::Response& response) {
    response.set_content(metrics(), "text/plain; version=0.0.4; charset=utf-8");
  });
  int bound = port;
  if (port == 0) {
    bound = http_->bind_to_any_port(address);
  } else if (!http_->bind_to_port(address, port)) {
    bound = -1;
  }
  // Both ways of binding report failure here, and dropping the server lets start() be tried again.
  if (bound <= 0) {
    http_.reset();
    return R::failure("http: cannot listen on " + address + ":" + std::to_string(port));
  }
  // The port is bound already, so the thread only has to accept connections.
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  return static_cast<uint16_t>(bound);
}

void OpsHttp::stop() {
  if (!http_) return;
  // Ends listen_after_bind(), without which the join would not return.
  http_->stop();
  if (thread_.joinable()) thread_.join();
  http_.reset();
}

}  // namespace quelmo::server
