/*
 * Converts between encoded picture files and 8-bit RGBA pixels, using stb for both directions.
 * Loading from a path reads the whole file into memory and hands it to the memory decoder, so both
 * routes share the same size check and channel layout. Failures come back as an empty result or
 * false, and the reason is written only when the caller supplied an error string.
 */
#include "platform/render/image.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

// The image codecs are compiled here, once, with internal linkage: the interface library links the
// system's own stb objects, and keeping ours private avoids two definitions of the same symbols.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace quelmo::render {

// Negative sizes count as zero for the buffer, while width and height keep the values given, so
// empty() still reports such an image.
Image::Image(int w, int h, uint32_t fillRgba)
    : width(w), height(h), rgba(size_t(std::max(w, 0)) * size_t(std::max(h, 0)) * 4) {
  // The fill is packed as 0xRRGGBBAA. Shifting, rather than copying the integer, gives the order
  // R, G, B, A on any byte order: 0x000000FF becomes 0, 0, 0, 255, opaque black.
  const uint8_t c[4] = {uint8_t(fillRgba >> 24), uint8_t(fillRgba >> 16), uint8_t(fillRgba >> 8),
                        uint8_t(fillRgba)};
  for (size_t i = 0; i < rgba.size(); i += 4) std::memcpy(&rgba[i], c, 4);
}

void Image::flipVertically() {
  const size_t row = size_t(width) * 4;
  // Stops at half the height, because going on would swap the rows back. With 5 rows it swaps 0
  // with 4 and 1 with 3, and row 2 stays put.
  for (int y = 0; y < height / 2; ++y) {
    std::swap_ranges(rgba.begin() + ptrdiff_t(size_t(y) * row), rgba.begin() + ptrdiff_t(size_t(y + 1) * row),
                     rgba.begin() + ptrdiff_t(size_t(height - 1 - y) * row));
  }
}

std::optional<Image> decodeImage(std::span<const uint8_t> bytes, std::string* error) {
  int w = 0, h = 0, channels = 0;
  // stb takes the length as an int, so the size has to be checked before it is narrowed below.
  if (bytes.empty() || bytes.size() > size_t(INT32_MAX)) {
    if (error) *error = "image data is empty or too large";
    return std::nullopt;
  }
  // The final 4 makes stb expand or reduce to four channels; `channels` receives the file's own
  // count and does not affect the copy.
  stbi_uc* data = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
  if (!data) {
    if (error) *error = std::string("cannot decode image: ") + stbi_failure_reason();
    return std::nullopt;
  }
  Image image;
  image.width = w;
  image.height = h;
  image.rgba.assign(data, data + size_t(w) * size_t(h) * 4);
  // The pixels were allocated by stb and must go back through its own free, after they have been
  // copied.
  stbi_image_free(data);
  return image;
}

std::optional<Image> loadImage(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open image file " + path.string();
    return std::nullopt;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why;
  // The reason goes to a local first so that the path can be put in front of it.
  auto image = decodeImage(bytes, &why);
  if (!image && error) *error = path.string() + ": " + why;
  return image;
}

bool writePng(const std::filesystem::path& path, const Image& image, std::string* error) {
  // stb gets a bare pointer and trusts the dimensions. The fields are public and can disagree with
  // the buffer, and a short buffer would be read past its end.
  if (image.empty() || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) {
    if (error) *error = "cannot write " + path.string() + ": the image is empty or its pixel count is wrong";
    return false;
  }
  if (!stbi_write_png(path.string().c_str(), image.width, image.height, 4, image.rgba.data(),
                      image.width * 4)) {
    if (error) *error = "cannot write PNG file " + path.string();
    return false;
  }
  return true;
}

}  // namespace quelmo::render
