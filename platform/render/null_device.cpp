/*
 * Implements the render device without any graphics API: uploads return empty records, and draws
 * only note the colour clears. Capture replays the clears in the order the cameras were drawn, so
 * a later viewport covers an earlier one. The list lasts until the next beginFrame, so a capture
 * has to come before that.
 */
#include "platform/render/render_device.h"

#include <algorithm>
#include <cmath>

namespace quelmo::render {
namespace {

// Headless back end: keeps only what a capture of the frame can honestly show, the cameras' clears.
class NullDevice final : public RenderDevice {
 public:
  GpuMesh uploadMesh(const MeshData&) override { return {}; }
  void releaseMesh(const GpuMesh&) override {}
  GpuTexture uploadTexture(const Image&, const TextureSettings&) override { return {}; }
  void updateTexture(const GpuTexture&, const Image&, const TextureSettings&) override {}
  void releaseTexture(const GpuTexture&) override {}

  void beginFrame(glm::ivec2 screenSize, const QualitySettings&) override {
    size_ = screenSize;
    clears_.clear();
  }
  int drawCamera(const CameraPass& pass, const QualitySettings&) override {
    if (pass.clear == ClearMode::Color) clears_.push_back({pass.viewport, pass.clearColor});
    // Reports the pass's item count although nothing is drawn.
    return int(pass.opaque.size() + pass.blended.size());
  }
  void endScene() override {}
  void drawOverlay(const OverlayBatch&, const std::vector<uint32_t>&) override {}

  Image capture() override {
    // Pixels that no clear covers stay opaque black.
    Image image(size_.x, size_.y, 0x000000FFu);
    for (const auto& [rect, color] : clears_) {
      // Clamping comes first because a value outside 0..255 would wrap in the narrowing; 0.5 gives
      // 127.5 and rounds to 128.
      auto channel = [](float c) { return uint8_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
      const uint8_t rgba[4] = {channel(color.r), channel(color.g), channel(color.b), channel(color.a)};
      int x0 = int(rect.x), x1 = std::min(int(rect.x + rect.width), size_.x);
      int y0 = int(rect.y), y1 = std::min(int(rect.y + rect.height), size_.y);
      for (int y = y0; y < y1; ++y) {
        // Viewports count y from the bottom and image rows from the top: at height 100, y = 0
        // writes row 99.
        for (int x = x0; x < x1; ++x) std::copy(rgba, rgba + 4, image.pixel(x, size_.y - 1 - y));
      }
    }
    return image;
  }

 private:
  glm::ivec2 size_{0};
  std::vector<std::pair<Rect, glm::vec4>> clears_;
};

}  // namespace

std::unique_ptr<RenderDevice> makeNullDevice() {
  return std::make_unique<NullDevice>();
}

}  // namespace quelmo::render
