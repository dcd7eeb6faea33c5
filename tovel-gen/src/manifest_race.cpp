// The Flag Race's group and the Event NPC's Item List: tables that exist from Gleamrot
// on at no symbol, each read at the address a finder of the race's or menu 91's code
// gives its slot.
#include <algorithm>
#include <map>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "manifest_groups.h"
#include "tovel/gen/race_readers.h"
#include "tovel/gen/readers.h"
#include "tovel/gen/seams.h"
#include "tovel/gen/source.h"
#include "tovel/gen/volume.h"

namespace tovel::race {

namespace {

// Gives a seam's N table addresses for one volume, in the order the finder returns them. Callers
// use that order as slot numbers. Failures come back as text and are not cached, so a later call
// scans again.
template <std::size_t N>
std::expected<std::array<std::uint32_t, N>, std::string> answer(const ProgramHandle& h, std::string_view seam,
                                                                std::string_view what, std::string_view none) {
  // Checked before the cache and the scan, so volume 0 gets the caller's plain message and no
  // search is made for code that does not exist there.
  if (h.volume == 0) return std::unexpected(std::string(none));
  // The scan runs once per volume; later fields reuse its record.
  thread_local std::map<std::pair<std::string, std::uint8_t>, std::array<std::uint32_t, N>> cache;
  // The static makes this registration happen once for a given N; the callback empties the cache
  // so that the next call scans afresh.
  [[maybe_unused]] static const bool forgettable = source::keep_forgettable([] { cache.clear(); });
  // The seam's name is part of the key because the cache belongs to the template instance: two
  // seams with the same N would share one map.
  const auto key = std::pair{std::string(seam), h.volume};
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto words = seam::find_or_say(seam, what, h.volume);
  if (!words) return std::unexpected(words.error());
  // This must come before the copy: the array holds exactly N words, so a longer answer would be
  // written past its end, and a shorter one would leave slots at 0 that look like addresses.
  if (words->size() != N) return std::unexpected(fmt::format("{}: {} tables, want {}", what, words->size(), N));
  std::array<std::uint32_t, N> out{};
  std::copy(words->begin(), words->end(), out.begin());
  cache[key] = out;
  return out;
}

}  // namespace

// The 28 is the number of slots race_group uses, 0 to 27. A table added to the finder's answer
// needs this number, the return type and a field there to change together.
std::expected<FlagRaceTables, std::string> tables(const ProgramHandle& h) {
  return answer<28>(h, kFlagRaceSeam, "the Flag Race's code scan", "Saltwhirl has no Flag Race");
}

// Three slots, 0 to 2, as registry_group declares them.
std::expected<ItemListTables, std::string> item_list_tables(const ProgramHandle& h) {
  return answer<3>(h, kItemListSeam, "the Item List's code scan", "Saltwhirl has no Item List");
}

}  // namespace tovel::race

namespace tovel::manifest {

namespace {

using Read = std::expected<Value, std::string>;

// A field as the group declares it: its layout X and the finder's slot it is read at.
struct Declared {
  const char* name;
  Layout x;
  // An index into the finder's answer, not the field's place in the group. It must be below the
  // size of the array the reader indexes, which does no range check.
  std::size_t slot;
  const char* doc;
};

// The group's fields: each read by the reader at its slot, gcmn, no address, and on
// Saltwhirl, where the tables do not exist, Int 0 for an address field and an empty
// list for the others.
Group fixed_on_saltwhirl(std::span<const Declared> declared, CustomReader (*reader)(std::size_t, Layout),
                         std::string name, std::string type_name, std::string doc) {
  std::vector<GroupField> f;
  for (const Declared& d : declared) {
    // The layout is used twice: the reader gets a copy to read with, and Custom keeps one to
    // describe the value. `name` is still needed here on each turn, so it is moved from only after
    // the loop.
    GroupField field{.layout = form::Custom{naming(name, d.name, reader(d.slot, d.x)), d.x},
                     .module = kGcmn,
                     .name = d.name,
                     .doc = d.doc};
    // The name's ending decides the absent value, so an address field must end in "_va": greet_va
    // becomes 0 on Saltwhirl and prizes an empty list. The talk group's table map relies on that
    // 0, reading it as an integer and skipping the record.
    field.fixed_values.emplace_back(0, field.name.ends_with("_va") ? Value::integer(0) : Value::list({}));
    f.push_back(std::move(field));
  }
  return Group{std::move(name), std::move(type_name), std::move(doc), std::move(f)};
}

Layout floats4() { return Layout::array(4, form::Float{}); }
Layout rows(std::uint32_t n, Layout x) { return Layout::rows_fixed(std::move(x), n); }

}  // namespace

// Nothing is searched when the reader is made. The scan happens when the reader runs, and fields
// of the same volume then share its cached answer, each taking the address at its own slot.
CustomReader read_race(std::size_t slot, Layout x) {
  return CustomReader([slot, x = std::move(x)](const ProgramHandle& h) -> Read {
    auto t = race::tables(h);
    if (!t) return std::unexpected(t.error());
    return layout::read(x, h, (*t)[slot]);
  });
}

// The same steps as read_race over the Item List's three addresses; the two differ in which finder
// they ask, so their slots must not be mixed.
CustomReader read_item_list(std::size_t slot, Layout x) {
  return CustomReader([slot, x = std::move(x)](const ProgramHandle& h) -> Read {
    auto t = race::item_list_tables(h);
    if (!t) return std::unexpected(t.error());
    return layout::read(x, h, (*t)[slot]);
  });
}

// Gives the bare layout, without a group field's name or its Saltwhirl value, so reading it on
// volume 0 returns the finder's error. `x` is copied both times: moving it into the reader would
// leave nothing for the second member, since braces evaluate left to right.
Layout race_field(std::size_t slot, Layout x) { return form::Custom{read_race(slot, x), x}; }
Layout registry_field(std::size_t slot, Layout x) { return form::Custom{read_item_list(slot, x), x}; }

Group race_group() {
  // The id takes bytes 0 and 1 and the category byte 2; the size of 4 skips the last byte. Five
  // prizes make a server's row of 20 bytes, so server 2's result 3 is at 20 + 3 * 4 = 32 bytes,
  // 0x00682250 on Gleamrot.
  const Layout prize = form::RowStruct::make("RacePrize", 4, {{"id", 0, i16()}, {"cat", 2, Layout::int_of(IntKind::I8)}},
                                             "A prize: the item's category and id.");
  // The order here is the group's field order, while the slot number picks the address: prizes
  // comes before greet_va though its slot is 24 and greet_va's is 22. The addresses in the texts
  // are for the reader of the docs; no code uses them.
  const Declared fields[] = {
      {"coryl_pos", rows(5, floats4()), 0, "Coryl's start by server (GLE 0x006d80e0)."},
      {"coryl_rot", rows(5, i16()), 1, "His heading there, 16-bit angles (0x006d8130)."},
      {"ride_kind", rows(9, floats4()), 2, "The ride's top speed, acceleration and easings by kind 1-8 (0x006d8330)."},
      {"ride_server", rows(5, floats4()), 3, "Kind 0's by server (0x006d83c0)."},
      {"intro_pos_kind", rows(9, floats4()), 4, "The intro's camera by kind (0x006d84a0)."},
      {"intro_view_kind", rows(9, floats4()), 5, "Where it looks (0x006d8410)."},
      {"intro_pos_server", rows(5, floats4()), 6, "Kind 0's by server (0x006d8580)."},
      {"intro_view_server", rows(5, floats4()), 7, "Where it looks (0x006d8530)."},
      {"count_height", rows(5, form::Float{}), 8, "The countdown's height by server (0x006d8280)."},
      {"end_pos", rows(5, floats4()), 9, "Coryl's place after the race by server (0x006d82c0)."},
      {"ride_end_pos", rows(5, floats4()), 10, "The Moggle at the finish by server (0x006d8140)."},
      {"ride_end_rot", rows(5, floats4()), 11, "Its heading there (0x006d8190)."},
      {"finish_cam_pos", rows(5, floats4()), 12, "The finish's camera by server (0x006d81e0)."},
      {"finish_cam_view", rows(5, floats4()), 13, "Where it looks (0x006d8230)."},
      {"cup_height", rows(5, form::Float{}), 14, "The result's height by server (0x006d82a0)."},
      {"cup_anms", rows(4, text_ptr()), 15, "The cup's clip by rank (0x006d8310)."},
      {"place_anms", rows(4, text_ptr()), 16, "The place's clip by rank (0x006d8320)."},
      {"timer_cells", rows(8, Layout::array(2, i32())), 17, "The timer's eight cells (0x006d85d0)."},
      {"flag_markers", rows(6, Layout::opt_ptr(Layout::array(3, text_ptr()))), 18,
       "The flags' marker dummies by town (0x006d80b0)."},
      {"flag_cluts", rows(3, Layout::opt_ptr(Layout::text())), 19, "Each flag's palette, none for the first (0x006d80c8)."},
      {"walk_kind", rows(9, floats4()), 20, "Where the chosen Moggle walks by kind (0x0061ce80)."},
      {"walk_server", rows(5, floats4()), 21, "Kind 0's by server (0x0061ce30)."},
      {"prizes", rows(4, Layout::array(5, prize)), 24, "The prizes by server 1-4 and result 0-4 (0x00682230)."},
      {"prizes_gone", rows(4, Layout::array(5, prize)), 25, "What is given once a rank's three are gone (0x00682280)."},
      {"wallpapers", rows(5, i16()), 26, "The wallpapers: the Grand Slam's, then each server's first place (0x006822d0)."},
      {"greet_va", form::Address{}, 22, "Flag Race's greeting record (0x00660b90)."},
      {"results_va", form::Address{}, 23, "Its results' records, nine (0x00660cc0)."},
      {"talk_va", form::Address{}, 27, "The breeder's Talk once the race is offered (0x00660b40)."}};
  return fixed_on_saltwhirl(fields, &read_race, "race", "Race", "The Flag Race's tables (Gleamrot on; found through its code).");
}

Group registry_group() {
  // The row is 4 bytes though 2 are read: the count is the low half of a little-endian word. A
  // 2-byte row would return the upper half of the first word as the second group's count.
  const Layout pages = form::RowStruct::make("ItemListPages", 4, {{"n", 0, i16()}}, "A group's page count (`lh` of a word).");
  // The array lives until the call below returns, which is long enough: fixed_on_saltwhirl takes a
  // span of it but copies what it keeps into the group.
  const Declared fields[] = {
      {"done_va", form::Address{}, 0, "The Event NPC's record once every item is in (GLE 0x00669d90)."},
      {"pages", rows(4, pages), 1, "Each group's page count (0x006822e0)."},
      {"cats", rows(4, Layout::array(6, i32())), 2, "Each group's pages' categories, -1 past them (0x006822f0)."}};
  return fixed_on_saltwhirl(fields, &read_item_list, "registry", "Registry",
                            "The Event NPC's Item List (menu 91; Gleamrot on; found through its code).");
}

}  // namespace tovel::manifest
