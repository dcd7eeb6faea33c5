#pragma once
// The texts of the event scripts' story announcements (a member joins the address book,
// a story area's words reach the gate, a desktop item arrives) and the volume's story
// areas. The scripts give only numbers: the texts come from the volume's tables, the
// save block and the strings of the volume's DATA/DEMO.PRG overlay. One record per
// volume, read-only once built and shared by the scenes' event hosts.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tovel/data/overlay.h"
#include "tovel/data/savedata.h"
#include "tovel/game/special_areas.h"

namespace tovel {

class DiscSource;
struct AreaTable;

class AnnouncementTexts {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // The volume's tables the texts are made of, as the store gives them (UTF-8).
  struct Tables {
    const AreaTable* area = nullptr;
    std::span<const std::string_view> book;            // the notice, then the three kind words
    std::span<const std::string_view> item_texts;      // the field UI's item-gain lines
    std::span<const std::string_view> server_symbols;  // by server number
    std::vector<std::optional<std::string_view>> characters;  // the character table, row 0 first
    std::uint32_t name_table = 0;  // game-memory address of the names, 24 bytes a row
  };

  struct AreaWords {
    std::array<Bytes, 3> words;
    std::int32_t server = 0;
  };

  // The overlay's bytes and the tables; "the announcements' text: {}" when the overlay
  // does not parse.
  static std::expected<AnnouncementTexts, std::string> build(std::vector<std::uint8_t> demo_prg,
                                                             const Tables& tables);
  // DEMO.PRG and the groups of the source's volume.
  static std::expected<std::shared_ptr<const AnnouncementTexts>, std::string> load(const DiscSource& source);

  // The lines of one announcement: the kind in bits 0 to 15, the first argument in bits
  // 16 to 31 and the second in bits 32 to 47. Zero, one or two Shift-JIS lines.
  std::vector<Bytes> lines(std::uint64_t announcement, const SaveData& save) const;
  // The name a member's record points at: a row of the character table, the save block
  // or the overlay's strings; empty when it cannot be read.
  Bytes member_name(std::int32_t member, const SaveData& save) const;

  const SpecialAreaIndex& special_areas() const { return special_areas_; }
  const AreaWords* area_words(std::int32_t code) const;
  std::uint8_t volume() const { return volume_; }

 private:
  Bytes item_notice_;
  std::array<Bytes, 3> kind_words_;
  std::vector<Bytes> item_texts_, server_symbols_;
  std::vector<Bytes> names_;
  ExeImage overlay_;
  SpecialAreaIndex special_areas_;
  std::unordered_map<std::int32_t, AreaWords> area_words_;
  std::uint32_t name_table_ = 0;
  std::uint8_t volume_ = 0;
};

// Packs an announcement as `AnnouncementTexts::lines` reads it.
constexpr std::uint64_t announcement(std::uint16_t kind, std::int16_t first, std::int16_t second = 0) {
  return std::uint64_t{kind} | std::uint64_t{static_cast<std::uint16_t>(first)} << 16 |
         std::uint64_t{static_cast<std::uint16_t>(second)} << 32;
}

// The volume's texts, loaded once per source path for the whole process. A failure is
// logged ("{}; the gate instructions see no story areas") and not kept, so the next
// scene tries again.
std::shared_ptr<const AnnouncementTexts> story_data_for(const std::filesystem::path& source_path);

}  // namespace tovel
