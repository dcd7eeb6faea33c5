// A raw MPEG video elementary stream through the decoder: the headers, then pictures until
// the end, an error or 64 pictures. Every loop must end and every read stay in bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tovel/mpeg/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tovel::mpeg::Decoder decoder(std::vector<std::uint8_t>(data, data + size));
  if (!decoder.read_headers()) return 0;
  for (int n = 0; n < 64; ++n) {
    auto picture = decoder.next_picture();
    if (!picture || !*picture) break;
    const auto& p = **picture;
    if (p.y.size() != p.width * p.height) std::abort();
    if (p.cb.size() != (p.width - p.width / 2) * (p.height - p.height / 2)) std::abort();
  }
  return 0;
}
