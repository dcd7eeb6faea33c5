/*
 * Writes a frame out as text: a header line, one line per file texture, then one per draw item in
 * order. Batches are spelled out by batch_text, with texture_text for their texture, while other
 * items get a bare word. Picture bytes are reduced to a hash and vertex floats to their bit
 * patterns, so that comparing lines compares exact values.
 */
#include "frame_lines.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <bit>
#include <span>

namespace tovel::test {
namespace {

// FNV-1a: a picture's bytes in one word, so a line stays short.
std::uint64_t bytes_hash(std::span<const std::uint8_t> bytes) {
  // The offset basis is also the result for an empty picture.
  std::uint64_t h = 0xcbf29ce484222325u;
  for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3u;
  return h;
}

std::string texture_text(const std::optional<gs::TexRef>& texture) {
  if (!texture) return "none";
  return std::visit(
      [](const auto& t) -> std::string {
        using T = std::decay_t<decltype(t)>;
        // The last branch takes whatever alternative remains and reads its width and height, so a
        // new alternative without them would not compile.
        if constexpr (std::is_same_v<T, gs::texref::Named>) return fmt::format("named {} {} {}", t.file, t.texture, t.clut);
        else if constexpr (std::is_same_v<T, gs::texref::Picture>) return fmt::format("picture {}", t.id);
        else if constexpr (std::is_same_v<T, gs::texref::FrameRect>)
          return fmt::format("rect {} {} {} {}", t.x, t.y, t.width, t.height);
        else if constexpr (std::is_same_v<T, gs::texref::PreviousFrame>) return "previous";
        else return fmt::format("frame {} {}", t.width, t.height);
      },
      *texture);
}

std::string batch_text(const gs::GsBatch& b) {
  std::string out = fmt::format(
      "batch prim {} gouraud {} texture {} wrap {} {} {} tcc {} bilinear {} tfx {} scissor {} z {} {}", b.prim,
      b.gouraud, texture_text(b.texture), int(b.wrap.kind), b.wrap.mask, b.wrap.fix, b.tcc, b.bilinear, b.tfx,
      fmt::join(b.scissor, ","), b.z_write, b.z_test);
  // Optional state is appended only when set, so a line with no " fog" means the batch has none.
  if (b.fog) out += fmt::format(" fog {}", fmt::join(*b.fog, ","));
  if (b.blend) out += fmt::format(" blend {} {} {} {} {}", b.blend->a, b.blend->b, b.blend->c, b.blend->d, b.blend->fix);
  if (b.alpha_test)
    out += fmt::format(" test {} {} {}", b.alpha_test->fail, b.alpha_test->method, b.alpha_test->reference);
  // Floats print as the hex of their bits: 1.0 is 3f800000, and two values that would round to the
  // same decimal still differ. The colour's four bytes print as one word in the host's byte order.
  for (const gs::GsVertex& v : b.vertices)
    out += fmt::format(" | {:08x} {:08x} {} {:08x} {:08x} {:08x}", std::bit_cast<std::uint32_t>(v.x),
                       std::bit_cast<std::uint32_t>(v.y), v.z, std::bit_cast<std::uint32_t>(v.u),
                       std::bit_cast<std::uint32_t>(v.v), std::bit_cast<std::uint32_t>(v.rgba));
  return out;
}

}  // namespace

std::vector<std::string> frame_lines(const gs::GsFrame& frame) {
  std::vector<std::string> out;
  out.push_back(fmt::format("frame {}x{} clear {:08x} no_merge {}", frame.width, frame.height, frame.clear_colour,
                            frame.no_merge));
  for (const gs::GsFileTexture& t : frame.file_textures) {
    std::string line = fmt::format("picture {} {}x{} format {} data {} bytes {:016x}", t.id, t.width, t.height,
                                   int(t.format), t.data.size(), bytes_hash(t.data));
    for (const auto& c : t.palette) line += fmt::format(" {}", fmt::join(c, ","));
    out.push_back(std::move(line));
  }
  for (const gs::GsItem& item : frame.items) {
    if (const auto* b = std::get_if<gs::GsBatch>(&item)) out.push_back(batch_text(*b));
    else if (std::holds_alternative<std::unique_ptr<gs::ModelDraw>>(item)) out.push_back("model");
    else out.push_back("shadow");
  }
  return out;
}

}  // namespace tovel::test
