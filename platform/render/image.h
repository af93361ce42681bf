#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quelmo::render {

// 8-bit RGBA pixels, rows from the top of the picture down.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  Image() = default;
  Image(int w, int h, uint32_t fillRgba = 0);
  bool empty() const { return width <= 0 || height <= 0; }
  uint8_t* pixel(int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
  const uint8_t* pixel(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
  // Reverses the row order (GL reads pictures bottom row first).
  void flipVertically();
};

// Decodes PNG, JPEG, BMP, TGA (anything stb_image reads) to RGBA. On failure returns nothing and,
// when `error` is given, says which file and why.
[[nodiscard]] std::optional<Image> loadImage(const std::filesystem::path& path, std::string* error = nullptr);
[[nodiscard]] std::optional<Image> decodeImage(std::span<const uint8_t> bytes, std::string* error = nullptr);

// Writes a PNG; false (with the reason in `error`) when the image is empty or the file cannot be written.
[[nodiscard]] bool writePng(const std::filesystem::path& path, const Image& image,
                            std::string* error = nullptr);

}  // namespace quelmo::render
