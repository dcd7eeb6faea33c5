/*
 * Decodes a PNG through libpng's simplified API into RGBA, four bytes a pixel.
 */
#include "picture.h"

#include <png.h>

namespace tovel::test {

Picture read_png(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture p;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  image.format = PNG_FORMAT_RGBA;
  p.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) return {};
  // Set only after a full decode, so a failure leaves both 0.
  p.width = image.width, p.height = image.height;
  return p;
}

}  // namespace tovel::test
