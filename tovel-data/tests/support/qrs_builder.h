#pragma once
// QRS files for tests: a header, a name table and chunks in the order they are added.
// Objects get their ids (name-table positions) as they are named; chunks refer to them.
//
//   QrsBuilder q("xddesk01");
//   auto [tex, clut] = q.indexed8("stripes", 4, 4, pixels, palette);
//   ArchiveBuilder().add("xddesk01.qrs", q.build());
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovel::test {

using QrsColour = std::array<std::uint8_t, 4>;  // R, G, B, A (A in GS units, 0x80 opaque)

struct QrsTextureSpec {
  std::string stem;  // named TEX_<stem>, its palette CLT_<stem>
  std::uint8_t psm = 0x13;
  std::uint8_t width_log2 = 0, height_log2 = 0;
  std::vector<std::vector<std::uint8_t>> levels;  // pixel bytes of each level, padded to words
  std::vector<QrsColour> palette;                 // no palette chunk when empty
  // The palette id written in the texture chunk; by default the texture's own CLT_ object
  // (or 0 without a palette).
  std::optional<std::int32_t> palette_id;
};

class QrsBuilder {
 public:
  explicit QrsBuilder(std::string name = "test", std::uint16_t version = 0x96);

  // Adds an object entry and returns its id.
  std::int32_t object(std::string_view name, std::uint16_t file = 0);
  QrsBuilder& file_name(std::string_view name);
  // A chunk of `type` whose body (after the 8-byte header) is `body`, padded to words;
  // the size word is the padded body's words unless `size_words` is given.
  QrsBuilder& chunk(std::uint16_t type, std::vector<std::uint8_t> body,
                    std::optional<std::uint32_t> size_words = std::nullopt, std::uint16_t marker = 0xCCCC);
  // Bytes placed after the chunks added so far, as they are.
  QrsBuilder& raw(std::span<const std::uint8_t> bytes);
  QrsBuilder& header_list(std::vector<std::uint32_t> values);

  // Texture and palette chunks; returns (texture id, palette id or 0).
  std::pair<std::int32_t, std::int32_t> texture(const QrsTextureSpec& desc);
  std::pair<std::int32_t, std::int32_t> indexed8(std::string_view stem, std::uint8_t w_log2, std::uint8_t h_log2,
                                                 std::vector<std::uint8_t> pixels, std::vector<QrsColour> palette);
  // Pixels are indices 0-15, one a byte; they are packed two a byte, low nibble first.
  std::pair<std::int32_t, std::int32_t> indexed4(std::string_view stem, std::uint8_t w_log2, std::uint8_t h_log2,
                                                 const std::vector<std::uint8_t>& indices,
                                                 std::vector<QrsColour> palette);
  // A palette chunk of its own under the object CLT_<stem>; returns its id.
  std::int32_t palette(std::string_view stem, const std::vector<QrsColour>& entries);

  std::uint16_t version() const { return version_; }
  std::vector<std::uint8_t> build() const;

 private:
  std::string name_;
  std::uint16_t version_;
  std::vector<std::uint32_t> header_list_;
  std::vector<std::string> files_;
  std::vector<std::pair<std::string, std::uint16_t>> objects_;
  std::vector<std::uint8_t> chunks_;
};

}  // namespace tovel::test
