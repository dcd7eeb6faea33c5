#pragma once
// Group files for tests, written value by value the way the table writer lays them
// out, and the `area` placement blob in its field order. The dungeon, sound and field
// blobs join it here.
//
//   tovel::test::TableBytes b;
//   b.u32(2).text("Hidden").option_text(std::nullopt);
//   tovel::test::AreaBlob area;
//   area.keywords.push_back({.word = "Hidden", .position = 0, .id = 1});
//   auto bytes = area.bytes();
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::test {

class TableBytes {
 public:
  TableBytes& u8(std::uint8_t v);
  TableBytes& u16(std::uint16_t v);
  TableBytes& u32(std::uint32_t v);
  TableBytes& u64(std::uint64_t v);
  TableBytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  // A 32-bit length and the bytes as they are (valid UTF-8 or not).
  TableBytes& text(std::string_view s);
  TableBytes& option_text(const std::optional<std::string>& s);
  TableBytes& raw(std::string_view bytes);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

struct KeywordRow {
  std::string word;
  std::uint32_t position = 0;
  std::uint8_t table = 1;
  std::int32_t id = 0;
  std::int32_t rank = 0;
  std::int32_t field_type = 255;
  std::int32_t dungeon_size = 0;
  std::int32_t sky = 255;
  std::int32_t hills = 255;
  std::int32_t scenery = 255;
  std::int32_t area_level = 255;
  std::int32_t enemy_strength = 255;
  std::int32_t treasure_worth = 255;
  std::int32_t magic_circles = 255;
};

struct EventAreaRow {
  std::uint32_t code = 0;
  std::array<std::optional<std::string>, 3> words;
  std::int32_t server = 0;
  std::int32_t magic_circles = 255;
  std::int32_t enemy_strength = 255;
  std::int32_t treasure_worth = 255;
  std::int32_t value_4 = 0;
  std::int32_t dungeon_kind = 0;
  std::int32_t field_type = 255;
  std::int32_t sky = 255;
  std::int32_t value_8 = 0;
  std::int32_t value_9 = 0;
  std::int32_t flag = 0;
  std::array<std::int32_t, 6> value_11_to_16{};
};

// area.bin: keywords, the 22 words of the dungeon sizes' entries, the event areas, the
// coded event areas, the volume number.
struct AreaBlob {
  std::vector<KeywordRow> keywords;
  std::array<std::int32_t, 22> dungeon_data{};
  std::vector<EventAreaRow> event_areas;
  std::vector<EventAreaRow> code_areas;
  std::int32_t volume_num = 1;

  std::vector<std::uint8_t> bytes() const;
};

}  // namespace tovel::test
