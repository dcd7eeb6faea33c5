/*
 * Assembles a QRS texture file as little-endian words: a file header, a names chunk, then a
 * texture chunk and a palette chunk for each entry. Ids follow from order: entry k's two names sit
 * at places 2k and 2k + 1 of the list, and its chunks carry those same numbers, so the two loops
 * must stay in step.
 */
#include "qrs_builder.h"

#include "tovel/data/bytes.h"

namespace tovel::test {
namespace {

using le::put16;
using le::put32;
using le::put_bytes;

// Pads a short name with zeros and cuts a long one, leaving no closing zero.
void name_field(std::vector<std::uint8_t>& out, std::string_view name, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < name.size() ? std::uint8_t(name[i]) : 0);
}

// A chunk whose size word counts the body after the 8-byte header.
void chunk(std::vector<std::uint8_t>& out, std::uint16_t type, const std::vector<std::uint8_t>& body) {
  put32(out, 0xCCCC0000u | type);
  put32(out, std::uint32_t(body.size() / 4));
  put_bytes(out, body);
}

}  // namespace

std::vector<std::uint8_t> qrs_texture_file(std::string_view file_name, const std::vector<QrsTexture>& textures,
                                           std::uint16_t version) {
  std::vector<std::uint8_t> out;
  put32(out, 0xCCCC0001);
  // Twelve words follow: 4 bytes of tag, 32 of name, two halves and two words make 48 bytes.
  put32(out, 12);
  put_bytes(out, std::vector<std::uint8_t>{'Q', 'R', 'S', 'F'});
  name_field(out, file_name, 32);
  put16(out, version);
  put16(out, 0);
  put32(out, 0);
  put32(out, 0);  // no header list

  std::vector<std::uint8_t> names;
  put32(names, 1);
  put32(names, std::uint32_t(textures.size() * 2));
  name_field(names, file_name, 32);
  for (const QrsTexture& t : textures) {
    for (const char* prefix : {"TEX_", "CLT_"}) {
      name_field(names, std::string(prefix) + t.name, 30);
      put16(names, 0);
    }
  }
  chunk(out, 0x0002, names);

  for (std::size_t k = 0; k < textures.size(); ++k) {
    const QrsTexture& t = textures[k];
    std::vector<std::uint8_t> body;
    put32(body, std::uint32_t(2 * k));
    put32(body, std::uint32_t(2 * k + 1));
    // From version 0x92 on, both the texture and the palette chunk carry this extra word.
    if (version >= 0x92) put32(body, 0);
    put_bytes(body, std::vector<std::uint8_t>{0, 0x13, 0, 0, t.log2_width, t.log2_height, 0, 0});
    const std::size_t pixels = (std::size_t(1) << t.log2_width) << t.log2_height;
    // Rounds up to whole words, as the chunk's size is counted in them: 1 pixel takes 1 word, 16
    // take 4.
    const std::size_t words = (pixels + 3) / 4;
    put16(body, 0);
    put16(body, 0);
    put32(body, std::uint32_t(words));
    body.resize(body.size() + words * 4, 0);  // every pixel is palette entry 0
    chunk(out, 0x0300, body);

    std::vector<std::uint8_t> palette;
    put32(palette, std::uint32_t(2 * k + 1));
    if (version >= 0x92) put32(palette, 0);
    put32(palette, 0);  // kept byte and padding
    put16(palette, 0);
    put16(palette, 0);
    put32(palette, 1);
    put_bytes(palette, std::vector<std::uint8_t>(t.colour.begin(), t.colour.end()));
    chunk(out, 0x0400, palette);
  }
  return out;
}

}  // namespace tovel::test
