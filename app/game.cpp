/*
 * Builds a ready-to-run game engine out of the parsed options. makeGameEngine fills an
 * EngineConfig, constructs the engine, then installs content, rendering, audio, interface,
 * physics, navigation and networking on it before reading the input axes. Requested screenshots go
 * into the renderer's schedule here, and reportUntakenScreenshots reads that same schedule once a
 * run is over. The content check takes a lighter path and adds only audio to the engine it is
 * given.
 */
#include "app/game.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/registry.h"
#include "platform/audio/audio_system.h"
#include "platform/input/input.h"
#include "platform/render/render_system.h"
#include "platform/nav/nav_mesh_system.h"
#include "platform/net/net_system.h"
#include "platform/physics/physics_system.h"
#include "platform/scene/content_scenes.h"
#include "platform/storage/storage_system.h"
#include "platform/ui/gui_system.h"
#include "server/embedded_server.h"

namespace quelmo::app {

namespace {

// The room service inside the game, for play without a configured server.
class EmbeddedRoomService : public net::EmbeddedService {
 public:
  // Takes ownership of a server that is already started, so the server lives exactly as long as
  // this object.
  explicit EmbeddedRoomService(std::unique_ptr<server::EmbeddedServer> s) : server_(std::move(s)) {}
  uint16_t port() const override { return server_->port(); }

 private:
  std::unique_ptr<server::EmbeddedServer> server_;
};

net::NetSettings roomServiceSettings(const Options& o) {
  net::NetSettings settings;
  settings.serverOverride = o.server;
  // Starting is deferred: no server exists until this callback is invoked. It captures nothing, so
  // it stays valid after the options are gone.
  settings.embeddedService = []() -> protocol::Result<std::unique_ptr<net::EmbeddedService>> {
    auto started = server::EmbeddedServer::start(server::ServerSettings{});
    if (!started.ok()) return protocol::Result<std::unique_ptr<net::EmbeddedService>>::failure(started.error());
    return std::unique_ptr<net::EmbeddedService>(std::make_unique<EmbeddedRoomService>(std::move(started).value()));
  };
  return settings;
}

}  // namespace

void prepareContentCheck(Engine& engine) { audio::installAudio(engine); }

std::string defaultContentDir() {
  // An empty QUELMO_CONTENT counts as unset.
  if (const char* c = std::getenv("QUELMO_CONTENT"); c && *c) return c;
  std::error_code ec;
  // Linux's link to the running binary. Where it can't be read, the search is skipped and the path
  // compiled in is returned.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // build/quelmo -> <source>/content; an installed copy keeps content beside it.
    for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
      // Requiring build.json passes over unrelated folders named content. For /src/build/quelmo
      // this tries /src/build/content, then /src/content; the root folder itself is not tried.
      if (std::filesystem::exists(dir / "content" / "build.json", ec)) return (dir / "content").string();
    }
  }
  return QUELMO_SOURCE_CONTENT;
}

std::unique_ptr<Engine> makeGameEngine(const Options& o, bool logToStdout, render::Window* window) {
  EngineConfig config;
  config.name = "quelmo";
  config.registry = makeRegistry();
  config.seed = o.seed;
  config.contentDir = o.content.empty() ? defaultContentDir() : o.content;
  config.frameStep = o.dt;
  config.fixedStep = window == nullptr;
  config.logToStdout = logToStdout;
  config.touch = o.touch;
  config.headless = window == nullptr;
  config.screenWidth = o.width;
  config.screenHeight = o.height;
  // Not moved from, because contentDir is read again below.
  auto engine = std::make_unique<Engine>(config);
  installContent(*engine);
  RenderSystem& rendering = render::installRender(*engine, window == nullptr, window);
  for (const auto& s : o.screenshots) rendering.scheduleScreenshot(s.seconds, s.file);
  audio::installAudio(*engine);
  ui::installGui(*engine);
  physics::installPhysics(*engine);
  nav::installNavigation(*engine);
  net::installNet(*engine, roomServiceSettings(o));
  Input& input = inputOf(*engine);
  std::vector<std::string> problems;
  auto axes = std::filesystem::path(config.contentDir) / "input.json";
  // The axes file is optional, and problems in it are logged without stopping the start.
  if (std::filesystem::exists(axes)) input.loadAxes(axes, problems);
  for (const auto& p : problems) engine->log().error(p);
  preferencesOf(*engine);
  return engine;
}

int reportUntakenScreenshots(Engine& engine) {
  RenderSystem* rendering = RenderSystem::of(engine);
  if (!rendering) return 0;
  // Whatever is still scheduled counts as not taken.
  for (const auto& s : rendering->scheduledScreenshots())
    std::fprintf(stderr, "quelmo: --screenshot %g:%s not taken: the run ended at %g s\n", s.seconds, s.path.c_str(),
                 engine.time());
  return static_cast<int>(rendering->scheduledScreenshots().size());
}

}  // namespace quelmo::app
