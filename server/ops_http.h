#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "protocol/result.h"

namespace httplib {
class Server;
}

namespace quelmo::server {

// The operators' HTTP port of a node: GET /status (JSON) and GET /metrics (Prometheus text), each
// answered by a function that must be safe to call from the HTTP thread.
class OpsHttp {
 public:
  struct Pages {
    std::function<std::string()> status;
    std::function<std::string()> metrics;
  };
  OpsHttp();
  ~OpsHttp();  // stops serving and joins the thread
  OpsHttp(const OpsHttp&) = delete;
  OpsHttp& operator=(const OpsHttp&) = delete;

  // Listens on address:port (port 0 picks a free one) and serves on a thread of its own. Returns the
  // bound port.
  protocol::Result<uint16_t> start(const std::string& address, uint16_t port, Pages pages);
  void stop();

 private:
  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
};

}  // namespace quelmo::server
