/*
 * Builds enemy bodies from model files and derives the records that describe areas. An enemy row
 * leads through the caller's loader to a model object, with a material swap where one applies and
 * a second part when the row borrows another's model. The first missing row, file or name ends the
 * build and travels up as error text. The area functions all finish in derive, which sets the
 * fields that depend on the code, the special area and the save byte.
 */
#include "tovel/world/props.h"

#include <fmt/format.h>

#include "tovel/data/area.h"
#include "tovel/data/dungeon.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::world {
namespace {

constexpr std::uint32_t kPartyFieldType = 4;

// The pointer leads into the caller's rows, so they must outlive it.
Made<const EnemyRow*> enemy_row(std::span<const EnemyRow> enemies, std::int32_t row) {
  if (row < 0 || static_cast<std::size_t>(row) >= enemies.size())
    return std::unexpected(fmt::format("enemyTbl row {}", row));
  return &enemies[static_cast<std::size_t>(row)];
}

// The material swap, when the file has both names.
Made<MaterialSwap> swap_of(const desktop::QrsFile& file, std::string material, std::string texture) {
  // The error text is the missing name itself. Both names are checked before either is moved.
  if (!file.object_index(material)) return std::unexpected(material);
  if (!file.object_index(texture)) return std::unexpected(texture);
  return MaterialSwap{std::move(material), std::move(texture)};
}

Made<BodyPart> trall_part(const CachedLoader& load, const std::string& file_key) {
  Made<QrsShare> file = load(file_key);
  if (!file) return std::unexpected(std::move(file.error()));
  // A loader may succeed with an empty share, which is reported like a missing object.
  if (!*file) return std::unexpected(std::string("CMP_trall"));
  const auto object = (*file)->object_index("CMP_trall");
  if (!object) return std::unexpected(std::string("CMP_trall"));
  return BodyPart{std::move(*file), *object, {}};
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The model file key with its fourth character made "X": the second part's file.
std::string file_key_x(std::string_view model) {
  std::string name(model);
  // For example "abcdef" becomes "abcXef"; a name under four characters stays as it is.
  if (name.size() >= 4) name[3] = 'X';
  return name_before_dot(name);
}

AreaRecord derive(AreaRecord r, std::int32_t code, const std::optional<SpecialArea>& s, std::uint8_t save_byte) {
  const bool party_type = r.field_type == kPartyFieldType;
  // The special area's value counts only with a save byte of 0 and a nonzero code. Otherwise the
  // value is 2, or 3 when the save byte is set.
  r.special_value = save_byte == 0 && code != 0 && s ? s->special_value : 2 + (save_byte != 0 ? 1 : 0);
  r.level_word = s ? s->level_word : 0;
  r.override_level = s ? s->override_level : 255;
  r.party_flag = party_type && code != 0 ? 1 : 0;
  r.count = party_type ? 2 : 1;
  // A party field folds its code: 57 is stored as -2 with party_flag 1, while 0 stays 0 with flag
  // 0.
  r.code = party_type ? (code != 0 ? -2 : 0) : code;
  return r;
}

}  // namespace

// Files are kept under the name exactly as given. A failed load is not stored, so the next call
// tries again.
Made<QrsShare> load_model_cached(ModelCache& cache, const Archive& archive, std::string_view name) {
  const std::string key(name);
  if (const auto it = cache.files.find(key); it != cache.files.end()) return it->second;
  auto file = desktop::QrsFile::load(archive, name);
  if (!file) return std::unexpected(file.error().display());
  QrsShare share = std::move(*file);
  cache.files.emplace(key, share);
  return share;
}

Made<EnemyBody> build_enemy_body(const CachedLoader& load, std::span<const EnemyRow> enemies, std::int32_t row) {
  const Made<const EnemyRow*> own = enemy_row(enemies, row);
  if (!own) return std::unexpected(own.error());
  const EnemyRow* model_row = *own;
  std::optional<std::int32_t> alias;
  // Only one step is followed: a borrowed row's own alias is not looked at. The model comes from
  // the borrowed row, while the palette and foe kind below come from the row asked for.
  if ((*own)->alias_marker == EnemyRow::kAlias) {
    const Made<const EnemyRow*> borrowed = enemy_row(enemies, (*own)->alias_row);
    if (!borrowed) return std::unexpected(borrowed.error());
    model_row = *borrowed;
    alias = (*own)->alias_row;
  }
  Made<BodyPart> main = trall_part(load, name_before_dot(model_row->model));
  if (!main) return std::unexpected(std::move(main.error()));

  // The row's palette, or the staff foes' own one on their second palette material.
  const EnemyRow& r = **own;
  if (r.texture && !r.texture->empty()) {
    Made<MaterialSwap> swap = swap_of(*main->file, "MAT_clut", lowered(*r.texture));
    if (!swap) return std::unexpected(std::move(swap.error()));
    main->swaps.push_back(std::move(*swap));
  } else if (row >= 154 && row <= 157 && r.foe_kind == 10) {
    Made<MaterialSwap> swap = swap_of(*main->file, "MAT_clut2", "CLT_egmfrod1c1");
    if (!swap) return std::unexpected(std::move(swap.error()));
    main->swaps.push_back(std::move(*swap));
  }

  EnemyBody body;
  body.row = row;
  body.alias_row = alias;
  // Must be read before the main part is moved into the body.
  body.swap_count = main->swaps.size();
  body.main = std::move(*main);
  // The second part gets no swaps, and its file name is made from the borrowed row's model.
  if (alias) {
    Made<BodyPart> second = trall_part(load, file_key_x(model_row->model));
    if (!second) return std::unexpected(std::move(second.error()));
    body.second = std::move(*second);
  }
  return body;
}

// Kind 2 restocks the battle side and then the world side, kind 1 the world side alone, and other
// kinds nothing.
void restock_on_entry(RestockSides& sides, std::int32_t kind, SaveData& save, std::uint8_t volume,
                      std::int32_t value, Lcg64& random) {
  if (kind == 2) sides.battle(save, volume);
  if (kind == 1 || kind == 2) sides.world(save, volume, value, random);
}

AreaRecord area_record_rebase(const AreaRecord& from, std::int32_t code, const std::optional<SpecialArea>& special,
                              std::uint8_t save_byte) {
  return derive(from, code, special, save_byte);
}

// For a party field the flag, 1 or 0, gives the code -2 or 0 again, so refreshing twice with the
// same inputs changes nothing more.
AreaRecord area_record_refresh(const AreaRecord& from, const std::optional<SpecialArea>& special,
                               std::uint8_t save_byte) {
  // A party field keeps only whether it had a code.
  const std::int32_t code = from.field_type == kPartyFieldType ? from.party_flag : from.code;
  return derive(from, code, special, save_byte);
}

AreaRecord area_record_of(const AreaInfo& area, std::uint8_t dungeon_type, bool special_flag,
                          const std::optional<SpecialArea>& special, std::uint8_t save_byte) {
  AreaRecord r;
  r.words = {static_cast<std::int32_t>(area.words[0]), static_cast<std::int32_t>(area.words[1]),
             static_cast<std::int32_t>(area.words[2])};
  r.seed = area.seed;
  r.draws = area.draws;
  r.dungeon_entry = area.dungeon_entry;
  r.sky = area.sky;
  r.hills = area.hills;
  r.scenery = area.scenery;
  r.magic_circles = area.magic_circles;
  r.field_type = area.field_type;
  r.rank = area.dungeon_size;
  r.level_a = area.area_level;
  r.level_b = area.enemy_strength;
  r.dungeon_type = dungeon_type;
  r.special_flag = special_flag ? 1 : 0;
  // The code goes in unfolded, because derive decides how it is stored.
  return derive(r, static_cast<std::int32_t>(area.code), special, save_byte);
}

std::optional<AreaRecord> area_record_from_words(const AreaTable& table, const AreaWords& w,
                                                 const SpecialLookup& special) {
  const std::optional<AreaInfo> area = table.area_from_words(w.words[0], w.words[1], w.words[2], w.selector, w.asked);
  if (!area) return std::nullopt;
  const std::int32_t code = static_cast<std::int32_t>(area->code);
  // An area with code 0 is never looked up as a special area.
  const std::optional<SpecialArea> s = code != 0 ? special(code, w.asked) : std::nullopt;
  return area_record_of(*area, table.dungeon_type_of(*area, w.dungeon_flag).first_floor,
                        table.special_area_flag(area->code, w.asked), s, w.save_byte);
}

}  // namespace tovel::world
