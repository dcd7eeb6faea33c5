// The ISO 9660 reader over arbitrary bytes: open, label, walk and read every file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovel/data/iso.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto image = tovel::iso::Image::from_bytes(std::vector<std::uint8_t>(data, data + size));
  if (!image) return 0;
  (void)image->label();
  auto entries = image->walk();
  if (!entries) return 0;
  for (const auto& e : *entries) {
    if (!e.is_dir) (void)image->read_range(e, 0, 1 << 16);
    (void)image->find(e.path);
  }
  return 0;
}
