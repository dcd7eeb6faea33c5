#pragma once
// How one table group's record becomes a TableRecord: loaded through the store's checked
// accessor, or compared member for member with a file's record. Each comparison
// instantiates the whole record's walk, so the groups are spread over a few files
// (table_records_*.cpp) that compile side by side instead of one after the other.
#include <span>

#include "record_compare.h"
#include "table_records.h"
#include "tovel/data/battle_tables.h"
#include "tovel/data/book_tables.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/newgame.h"
#include "tovel/data/party_chat_tables.h"
#include "tovel/data/race_tables.h"
#include "tovel/data/stream_tables.h"
#include "tovel/data/talk_tables.h"
#include "tovel/data/title_tables.h"
#include "tovel/data/voice_tables.h"
#include "tovel/data/world_tables.h"

namespace tovel::test::table_parts {

template <class T>
std::expected<void, std::string> load(store::Store& s, Volume v, store::Group g) {
  auto got = s.group_checked<T>(v, g, &store::read_group_record<T>);
  if (!got) return std::unexpected(got.error());
  return {};
}

template <class T>
std::optional<std::string> differs(store::Store& s, Volume v, store::Group g, const std::vector<std::uint8_t>& file) {
  auto got = s.group_checked<T>(v, g, &store::read_group_record<T>);
  if (!got) return got.error();
  auto want = store::decode_group<T>(file, std::string(store::group_name(g)), &store::read_group_record<T>);
  if (!want) return want.error();
  return first_difference(**got, *static_cast<const T*>(want->record));
}

template <class T, store::Group G>
constexpr TableRecord record(std::string_view name) {
  return {name, G, [](store::Store& s, Volume v) { return load<T>(s, v, G); },
          [](store::Store& s, Volume v, const std::vector<std::uint8_t>& f) { return differs<T>(s, v, G, f); }};
}

using G = store::Group;

// The list in four parts, in its order.
std::span<const TableRecord> menus();
std::span<const TableRecord> pages();
std::span<const TableRecord> combat();
std::span<const TableRecord> people();

}  // namespace tovel::test::table_parts
