/*
 * Builds one small set of announcement data in two forms: the in-memory tables that
 * AnnouncementTexts takes, and the serialised group files of a store. The area table is written to
 * bytes first and then read back, so the table and the Area file agree. The overlay's bytes and
 * the address of the name in them are derived from the same constants.
 */
#include "story_tables.h"

#include "desktop_kit.h"
#include "elf_builder.h"
#include "placement_builder.h"
#include "record_writer.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/newgame.h"
#include "tovel/data/table_reader.h"
#include "tovel/data/world_tables.h"

namespace tovel::test {
namespace {

// Shared by demo_prg and demo_name_address, so changing the text's length moves both together.
inline constexpr std::size_t kDemoText = 16;

AreaBlob story_blob(std::int32_t volume_num, std::vector<EventAreaRow> more = {}) {
  AreaBlob blob;
  blob.keywords = {{.word = "Hidden", .position = 0, .id = 7},
                   {.word = "Deep", .position = 0, .id = 8},
                   {.word = "Gate", .position = 2, .id = 9},
                   {.word = "Quiet", .position = 1, .id = 10}};
  EventAreaRow first{.code = 5, .words = {"Hidden", "Deep", "Gate"}, .server = 2};
  first.value_8 = 0x10033;  // key item 0x33 (the high half is not the id's)
  first.value_9 = 2;
  first.value_11_to_16[2] = 40;  // value_13: the third pair's id
  first.value_11_to_16[3] = 1;
  // Has the code of the first area but other words and another server, so a lookup by code shows
  // which row it took.
  EventAreaRow twice{.code = 5, .words = {"Other", "Words", "Here"}, .server = 1};
  EventAreaRow negative{.code = 9, .words = {"A", std::nullopt, "C"}, .server = -1};
  // Story event 3 opens the field of area 14.
  EventAreaRow field{.code = 14, .words = {"Hidden", "Quiet", "Gate"}, .server = 2};
  blob.event_areas = {first, twice, negative, field};
  // Further areas go last, so the four above keep indices 0 to 3.
  blob.event_areas.insert(blob.event_areas.end(), more.begin(), more.end());
  blob.code_areas = {EventAreaRow{.code = 71, .words = {"Coded", std::nullopt, std::nullopt}}};
  blob.volume_num = volume_num;
  return blob;
}

}  // namespace

std::vector<std::uint8_t> story_area_bytes(std::int32_t volume_num, std::vector<EventAreaRow> more) {
  return story_blob(volume_num, std::move(more)).bytes();
}

std::uint32_t demo_name_address() {
  // The data follows the header and the 16 text bytes, and "xyz" with its zero fills data bytes 0
  // to 3, so the name starts at data byte 4.
  return kDemoBase + static_cast<std::uint32_t>(overlay_header::kSize + kDemoText + 4);
}

std::vector<std::uint8_t> demo_prg() {
  const std::vector<std::uint8_t> text(kDemoText, 0);
  std::vector<std::uint8_t> data = {'x', 'y', 'z', 0, 'P', 'e', 'l', 'l', 0};
  return overlay_bytes("demo.prg", kDemoBase, text, data, 0x40);
}

// area_bytes is filled first, because the reader in the body works on it.
StoryTables::StoryTables(std::int32_t volume_num) : area_bytes(story_blob(volume_num).bytes()) {
  store::TableReader r("story area", area_bytes);
  area = AreaTable::read(r);
}

AnnouncementTexts::Tables StoryTables::tables() const {
  AnnouncementTexts::Tables t;
  // A pointer to this object's own table, so the StoryTables must outlive the result.
  t.area = &area;
  t.book = book;
  t.item_texts = item_texts;
  t.server_symbols = servers;
  t.characters = characters;
  t.name_table = kNameTable;
  return t;
}

std::map<std::pair<int, store::Group>, std::vector<std::uint8_t>> StoryTables::groups(int volume) const {
  std::map<std::pair<int, store::Group>, std::vector<std::uint8_t>> files;
  // The key takes the volume's index, while the bytes name the console's volume number, which the
  // constructor was given.
  files[{volume, store::Group::Area}] = area_bytes;
  World world;
  world.book = book;
  files[{volume, store::Group::World}] = record_bytes(world);
  FieldUi fieldui;
  fieldui.get_item_str = item_texts;
  fieldui.server_str = servers;
  files[{volume, store::Group::FieldUi}] = record_bytes(fieldui);
  NewGame newgame;
  for (const auto& name : characters) {
    CharacterRow row;
    row.field1 = name;
    newgame.chars.push_back(row);
  }
  newgame.spc_name_list = kNameTable;
  files[{volume, store::Group::NewGame}] = record_bytes(newgame);
  return files;
}

std::map<std::pair<int, store::Group>, std::vector<std::uint8_t>> desktop_groups_with_story(std::int32_t volume_num) {
  auto files = desktop::testing::desktop_groups_with_font();
  // merge keeps an entry that is already there, so where both have the same group the desktop
  // kit's file stays.
  files.merge(StoryTables(volume_num).groups(desktop::testing::kKitVolume));
  return files;
}

}  // namespace tovel::test
