/*
 * Turns the world tables into weapon models for town characters and builds the standing cast of
 * one town as placed walkers. The tables are copied once into a TownPcTables, from which
 * weapon_models picks model and hand by body type and people-table row. The cast loader takes the
 * rows of the selected town, loads each distinct body once and hands row, body and site to
 * place_merchant. The first row, body or placement that fails ends the load with its error, so a
 * caller gets the whole cast or none of it.
 */
#include "tovel/world/chara/body_town.h"

#include <fmt/format.h>

#include <map>
#include <memory>

#include "tovel/data/battle_tables.h"
#include "tovel/data/world_tables.h"
#include "tovel/world/chara/body.h"

namespace tovel::chara {
namespace {

std::vector<std::string> owned_texts(const OptTexts& texts) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  // A missing text becomes an empty string instead of being dropped, so the entries after it keep
  // their index.
  for (const OptText& t : texts) out.emplace_back(t.value_or(""));
  return out;
}

// Entry `row - base` of a weapon list; empty outside it.
std::string town_weapon_name(const std::vector<std::string>& names, std::int32_t row, std::int32_t base) {
  // Widening before the subtraction keeps an extreme row from overflowing 32 bits. Row 34 with
  // base 30 gives entry 4.
  const std::int64_t index = std::int64_t{row} - base;
  if (index < 0 || index >= static_cast<std::int64_t>(names.size())) return {};
  return names[static_cast<std::size_t>(index)];
}

// The people-table rows of each town's standing cast, first and last.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 5> kTownRows{{{0, 4}, {5, 10}, {11, 16}, {17, 22}, {23, 28}}};
// Towns 0 to 4 map to rows 175 to 179.
constexpr std::int32_t kExtraRowBase = 175;
constexpr std::string_view kBodyObject = "CMP_trall";

}  // namespace

TownPcTables TownPcTables::make(Volume volume) { return make(store::world(volume), volume.index()); }

TownPcTables TownPcTables::make(const World& group, std::uint8_t volume_index) {
  TownPcTables t;
  t.rtpc_qrs_names = owned_texts(group.rtpc_qrs_names);
  t.rtpc_weapon_names = owned_texts(group.rtpc_weapon_names);
  t.tvpc_weapon_names = owned_texts(group.tvpc_weapon_names);
  t.sign_weapon_names = owned_texts(group.sign_weapon_names);
  t.search_marks = group.search_marks;
  t.search_dummies = owned_texts(group.search_dummies);
  t.walk_extra_rows.reserve(group.walk_extra_rows.size());
  for (std::int32_t row : group.walk_extra_rows) t.walk_extra_rows.push_back(static_cast<std::int16_t>(row));
  // Set for every volume index but 0, not just for the second volume.
  t.from_volume_2 = volume_index != 0;
  return t;
}

std::vector<WeaponModel> weapon_models(const TownPcTables& tables, std::int32_t body_type, std::int32_t row) {
  const std::string first = town_weapon_name(tables.rtpc_weapon_names, row, 30);
  // Row 175 reads entry 16 of tvpc_weapon_names, while row 182 reads entry 2 of sign_weapon_names.
  const std::string second =
      row < 180 ? town_weapon_name(tables.tvpc_weapon_names, row, 159) : town_weapon_name(tables.sign_weapon_names, row, 180);
  const auto pair_of = [](const std::string& name) {
    return std::vector<WeaponModel>{{name, std::string(kLeftHand), "MDL_" + name + "l"},
                                    {name, std::string(kRightHand), "MDL_" + name + "r"}};
  };
  const auto one = [](const std::string& name, std::string_view node) {
    return std::vector<WeaponModel>{{name, std::string(node), "MDL_" + name}};
  };
  // The exact cases have to come before the ranges below: 35, 39 and 40 also lie within 32 to 40,
  // and 48 and 49 would otherwise get no weapon.
  switch (body_type) {
    case 9:
    case 10: return pair_of(first);
    case 39:
    case 40: return pair_of(second);
    case 2: return one(first, kLeftHand);
    // The later volumes moved this body's weapon to the other hand.
    case 35: return one(second, tables.from_volume_2 ? kLeftHand : kRightHand);
    case 48:
    case 49: return one(first, kRightHand);
    default: break;
  }
  if (body_type >= 32 && body_type <= 40) return one(second, kRightHand);
  if (body_type >= 41) return {};
  // Only body types below 32 that have no case above get this far. The list starts at row 30, so
  // they carry a weapon for rows 30 to 127 that have a name.
  if (row <= 127 && !first.empty()) return one(first, kRightHand);
  return {};
}

world::Made<std::vector<world::NpcWalker>> load_town_cast_bodies(const PropSource& files,
                                                                 std::span<const qrNpcTable> rows,
                                                                 std::uint8_t volume_index, TownCastContext& context,
                                                                 const TownSelection& selection) {
  if (selection.town < 0 || selection.town >= static_cast<std::int32_t>(kTownRows.size()))
    return std::unexpected(fmt::format("town {}", selection.town));
  const auto [low, high] = kTownRows[static_cast<std::size_t>(selection.town)];
  std::vector<std::int32_t> town_rows;
  for (std::int32_t r = low; r <= high; ++r) town_rows.push_back(r);
  // The extra row goes last and so ends the cast as well. Town 2 with a nonzero volume index
  // yields rows 11 to 16 and then 177.
  if (volume_index != 0 && selection.extra_row) town_rows.push_back(kExtraRowBase + selection.town);

  // The volume is set on a copy, which leaves the caller's context.site as it was.
  world::MerchantSite site = context.site;
  site.volume = volume_index;
  // Rows naming the same body file share one loaded body.
  std::map<std::string, std::shared_ptr<const Prop>, std::less<>> bodies;
  std::vector<world::NpcWalker> cast;
  for (std::int32_t r : town_rows) {
    auto row = world::chara_row(rows, r);
    if (!row) return std::unexpected(std::move(row.error()));
    const std::string name = world::name_before_dot(row->texts[3]);
    auto body = bodies.find(name);
    if (body == bodies.end()) {
      auto prop = files(name, kBodyObject);
      if (!prop) return std::unexpected(std::move(prop.error()));
      body = bodies.emplace(name, std::make_shared<const Prop>(std::move(*prop))).first;
    }
    auto made = world::place_merchant(*row, body->second->file, context.dummies, context.placements, site);
    if (!made) return std::unexpected(std::move(made.error()));
    cast.push_back(std::move(*made));
  }
  return cast;
}

world::Made<std::vector<world::NpcWalker>> load_town_cast_bodies(const Archive& files, Volume volume,
                                                                 TownCastContext& context,
                                                                 const TownSelection& selection) {
  // Holding the archive by reference is enough, because the source is used only during the call
  // below.
  const PropSource source = [&files](std::string_view file, std::string_view object) {
    return load_prop(files, file, object);
  };
  return load_town_cast_bodies(source, store::battle(volume).npcs, volume.index(), context, selection);
}

}  // namespace tovel::chara
