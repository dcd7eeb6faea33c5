/*
 * Makes the lines of text that announcements show, as Shift-JIS bytes. story_data_for keeps one
 * loaded object for each disc path; loading reads DEMO.PRG and the volume's tables, and build
 * encodes their words once, ahead of use. After that, lines unpacks an announcement's number and
 * joins the stored pieces, following an address in the save when it needs a member's name.
 */
#include "tovel/game/announcement_texts.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "desktop/desktop_log.h"
#include "tovel/data/area.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/log.h"
#include "tovel/data/newgame.h"
#include "tovel/data/sjis.h"
#include "tovel/data/store.h"
#include "tovel/data/world_tables.h"
#include "tovel/desktop/kanji.h"
#include "tovel/event/state.h"

namespace tovel {
namespace {

using desktop_detail::kDesktopLog;

using Bytes = AnnouncementTexts::Bytes;

// Rows lie 24 bytes apart but hold at most 20 bytes of name, so address arithmetic uses the first
// number and trimming the second.
inline constexpr std::uint32_t kNameRow = 24;
inline constexpr std::size_t kNameBytes = 20;
inline constexpr std::uint32_t kSaveBlock = 0x01810000;
inline constexpr std::uint16_t kAnnouncementMember = 0, kAnnouncementStoryArea = 1;

Bytes encoded(std::span<const std::string_view> texts, std::size_t i) {
  return i < texts.size() ? sjis::encode(texts[i]) : Bytes{};
}

std::vector<Bytes> all_encoded(std::span<const std::string_view> texts) {
  std::vector<Bytes> out;
  for (std::string_view t : texts) out.push_back(sjis::encode(t));
  return out;
}

// Null stands for an entry the table does not have. The matching append adds nothing for it, so a
// short table gives a shorter line instead of a failure.
const Bytes* at(const std::vector<Bytes>& list, std::size_t i) { return i < list.size() ? &list[i] : nullptr; }

void append(Bytes& out, const Bytes* text) {
  if (text) out.insert(out.end(), text->begin(), text->end());
}
void append(Bytes& out, const Bytes& text) { out.insert(out.end(), text.begin(), text.end()); }
void append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// The bytes before the first NUL.
Bytes up_to_nul(std::span<const std::uint8_t> bytes) {
  // Without a NUL the whole span is taken, which is what a name filling all its 20 bytes needs.
  return Bytes(bytes.begin(), std::find(bytes.begin(), bytes.end(), std::uint8_t{0}));
}

}  // namespace

std::expected<AnnouncementTexts, std::string> AnnouncementTexts::build(std::vector<std::uint8_t> demo_prg,
                                                                        const Tables& tables) {
  auto overlay = OverlayModule::parse(std::move(demo_prg));
  if (!overlay) return std::unexpected(fmt::format("the announcements' text: {}", overlay.error().display()));
  AnnouncementTexts t;
  // Static, so that the reference below has an object to refer to when no area table is given.
  static const AreaTable kNoAreas;
  const AreaTable& area = tables.area ? *tables.area : kNoAreas;

  // The first record of a code gives its words, within the console's search limit.
  const std::size_t limit = std::min(special_area_limit(area), area.event_areas.size());
  for (std::size_t i = 0; i < limit; ++i) {
    const EventArea& row = area.event_areas[i];
    const auto code = static_cast<std::int32_t>(row.code);
    // A later row with the same code is skipped whole; its words are not merged into the first
    // one's.
    if (t.area_words_.contains(code)) continue;
    AreaWords words;
    // The table keeps the console's Shift-JIS words as UTF-8; the window shows them as
    // the console stored them.
    for (std::size_t w = 0; w < 3; ++w) words.words[w] = row.words[w] ? sjis::encode(*row.words[w]) : Bytes{};
    words.server = row.server;
    t.area_words_.emplace(code, std::move(words));
  }
  // The table counts volumes from 1, so 1 to 4 become 0 to 3, and a number outside that range
  // becomes 0.
  t.volume_ = area.volume_num >= 1 && area.volume_num <= 4 ? static_cast<std::uint8_t>(area.volume_num - 1) : 0;

  t.item_notice_ = encoded(tables.book, 0);
  // Entry 0 of the book is the item notice, so kinds 0 to 2 take entries 1 to 3.
  for (std::size_t k = 0; k < 3; ++k) t.kind_words_[k] = encoded(tables.book, k + 1);
  t.item_texts_ = all_encoded(tables.item_texts);
  t.server_symbols_ = all_encoded(tables.server_symbols);
  t.overlay_ = ExeImage::add_overlay({}, *overlay);

  // The console's name rows hold 20 bytes of name; a shorter name ends with its NUL.
  for (std::size_t i = 1; i < tables.characters.size(); ++i) {
    // A character without a name still gets a row, holding just a NUL. Leaving it out would shift
    // the rows after it and break the address lookup in member_name. Character 0 has no row, so
    // names_[0] belongs to character 1.
    Bytes name = tables.characters[i] ? sjis::encode(*tables.characters[i]) : Bytes{};
    // A name of 5 bytes is stored as 6 with its NUL, while one of 20 or more is cut to 20 and has
    // none.
    if (name.size() >= kNameBytes) {
      name.resize(kNameBytes);
    } else {
      name.push_back(0);
    }
    t.names_.push_back(std::move(name));
  }
  t.name_table_ = tables.name_table;
  t.special_areas_ = SpecialAreaIndex::build(area);
  return t;
}

std::expected<std::shared_ptr<const AnnouncementTexts>, std::string> AnnouncementTexts::load(
    const DiscSource& source) {
  auto failed = [](const auto& error) {
    return std::unexpected(fmt::format("the announcements' text: {}", error.display()));
  };
  auto volume = source.volume();
  if (!volume) return failed(volume.error());
  auto demo = source.read("DATA/DEMO.PRG");
  if (!demo) return failed(demo.error());
  store::Store& store = store::instance();
  auto area = store::area_checked(*volume);
  if (!area) return std::unexpected(area.error());
  const AreaTable& table = **area;
  // The groups below are read for the volume that the area table names, by the same 1 to 4 rule as
  // in build.
  const Volume tables_volume =
      Volume::from_index(table.volume_num >= 1 && table.volume_num <= 4 ? unsigned(table.volume_num - 1) : 0u);
  auto world = store.group_checked<World>(tables_volume, store::Group::World, &store::read_group_record<World>);
  if (!world) return std::unexpected(world.error());
  auto fieldui = store.group_checked<FieldUi>(tables_volume, store::Group::FieldUi, &store::read_group_record<FieldUi>);
  if (!fieldui) return std::unexpected(fieldui.error());
  auto newgame = store.group_checked<NewGame>(tables_volume, store::Group::NewGame, &store::read_group_record<NewGame>);
  if (!newgame) return std::unexpected(newgame.error());

  Tables tables;
  tables.area = &table;
  tables.book = (*world)->book;
  tables.item_texts = (*fieldui)->get_item_str;
  tables.server_symbols = (*fieldui)->server_str;
  // Row order must be kept, nameless rows included, because a row's position later stands for its
  // address.
  for (const CharacterRow& row : (*newgame)->chars) tables.characters.push_back(row.field1);
  tables.name_table = (*newgame)->spc_name_list;
  auto built = build(std::move(*demo), tables);
  if (!built) return std::unexpected(built.error());
  return std::make_shared<const AnnouncementTexts>(std::move(*built));
}

// The pointer leads into this object's own map, so it must not be kept longer than the object. An
// unknown code gives null.
const AnnouncementTexts::AreaWords* AnnouncementTexts::area_words(std::int32_t code) const {
  const auto it = area_words_.find(code);
  return it == area_words_.end() ? nullptr : &it->second;
}

// The save holds the address of a name, not the name. The address is looked for in the name table,
// then in the save block itself, and last in the overlay, and a member without a record gives an
// empty name.
Bytes AnnouncementTexts::member_name(std::int32_t member, const SaveData& save) const {
  const auto record = event::state::record_offset(member);
  if (!record) return {};
  const std::uint32_t address = save.u32_at(*record);
  // Summed in 64 bits so that a table near the top of the 32-bit range cannot wrap its end round
  // to a small number.
  const std::uint64_t table_end = std::uint64_t{name_table_} + std::uint64_t{kNameRow} * names_.size();
  if (address >= name_table_ && address < table_end) {
    const std::uint32_t offset = address - name_table_;
    const Bytes& name = names_[offset / kNameRow];
    // An address may point inside a row: offset 50 is row 2, 2 bytes in, and the name is read from
    // its third byte. Past the stored bytes the result is empty.
    const std::size_t within = offset % kNameRow;
    if (within >= name.size()) return {};
    return up_to_nul(std::span(name).subspan(within));
  }
  // The first comparison keeps the unsigned subtraction from wrapping for addresses below the
  // block.
  if (address >= kSaveBlock && address - kSaveBlock < SaveData::kBlockSize) {
    // The span stops at the end of the block, so a name with no NUL is read no further than that.
    return up_to_nul(save.bytes().subspan(address - kSaveBlock, SaveData::kBlockSize - (address - kSaveBlock)));
  }
  auto text = exe::string_at(overlay_, address);
  return text ? std::move(*text) : Bytes{};
}

std::vector<Bytes> AnnouncementTexts::lines(std::uint64_t announcement, const SaveData& save) const {
  // The kind is in the low 16 bits, followed by two signed 16-bit values; the top 16 bits are not
  // read. 0x000500020003 is kind 3 with first 2 and second 5, and a field of 0xFFFF reads as -1.
  const auto kind = static_cast<std::uint16_t>(announcement & 0xFFFF);
  const auto first = static_cast<std::int16_t>((announcement >> 16) & 0xFFFF);
  const auto second = static_cast<std::int16_t>((announcement >> 32) & 0xFFFF);
  if (kind == kAnnouncementMember) {
    Bytes title;
    append(title, at(item_texts_, 0));
    Bytes name_line;
    append(name_line, "#Y");
    append(name_line, member_name(first, save));
    append(name_line, at(item_texts_, 6));
    return {std::move(title), std::move(name_line)};
  }
  if (kind == kAnnouncementStoryArea) {
    const AreaWords* words = area_words(first);
    // An unknown area gives no lines at all, unlike a missing table entry, which only drops its
    // own piece of a line.
    if (!words) return {};
    Bytes line;
    append(line, "#B");
    // A negative server is raised to 0 before the cast, so it shows the first symbol; cast
    // directly, it would become a huge index and show none.
    append(line, at(server_symbols_, static_cast<std::size_t>(std::max(words->server, 0))));
    for (const Bytes& w : words->words) {
      // The space is added for an empty word too, so there are three in each such line.
      append(line, " ");
      append(line, w);
    }
    Bytes second_line;
    append(second_line, at(item_texts_, 7));
    return {std::move(line), std::move(second_line)};
  }
  Bytes line;
  // Every other kind ends up here. A first value outside 0 to 2 only leaves out the kind's word;
  // the number and the notice still follow.
  if (first >= 0 && first <= 2) append(line, kind_words_[static_cast<std::size_t>(first)]);
  append(line, desktop::format_number(second, 3, 0));
  append(line, item_notice_);
  return {std::move(line)};
}

std::shared_ptr<const AnnouncementTexts> story_data_for(const std::filesystem::path& source_path) {
  static std::mutex lock;
  static std::map<std::filesystem::path, std::shared_ptr<const AnnouncementTexts>> cache;
  // Held during the load as well, so two callers asking for the same disc load it once and the
  // second waits for the result.
  const std::lock_guard guard(lock);
  if (const auto hit = cache.find(source_path); hit != cache.end()) return hit->second;
  auto source = open_disc_source(source_path);
  if (!source) {
    kDesktopLog.warn("{}; the gate instructions see no story areas",
                     fmt::format("{}: {}", source_path.string(), source.error().display()));
    // Failures are not cached: the next call for this path tries again, and warns again if it
    // fails.
    return nullptr;
  }
  auto texts = AnnouncementTexts::load(*source);
  if (!texts) {
    kDesktopLog.warn("{}; the gate instructions see no story areas", texts.error());
    return nullptr;
  }
  // The key is the path as given, so two spellings of one file are loaded and kept separately.
  cache.emplace(source_path, *texts);
  return *texts;
}

}  // namespace tovel
