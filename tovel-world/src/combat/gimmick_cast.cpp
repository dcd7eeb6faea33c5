/*
 * Builds the lists of models and records that an area's combat uses, and installs them in the
 * combat state. `load_area_cast` puts the foes' bodies first, then `gimmick_cast` appends the
 * circle, the gimmicks kind by kind and the pair. `character_cast` makes the matching lists for
 * characters. `install_area_cast` joins the party's lists with the area's, party first, and groups
 * the gimmick records into parts. A model that does not load is left out without an error.
 */
#include "tovel/world/combat/gimmick_cast.h"

#include <algorithm>
#include <bit>
#include <utility>

#include <fmt/format.h>

#include "tovel/world/chara/body.h"
#include "tovel/world/combat.h"

namespace tovel::combat {
namespace {

// What is made from the circle's model is approached from 200.0 on both words.
constexpr std::uint32_t kCircleWord = std::bit_cast<std::uint32_t>(200.0f);
// The first three tag a cast entry with its source. `kPairKind` is a gimmick kind instead, one
// `gimmick_object` has no single name for, since two models are loaded under it.
constexpr std::int32_t kCharacterKind = 2, kCircleKind = 3, kGimmickKind = 4, kPairKind = 20;

void add(GimmickRecord& cast, std::span<const qrGimmickTable> rows, const chara::ModelLoader& load, std::int32_t kind,
         std::string_view object) {
  auto prop = chara::gimmick_prop(rows, load, kind, object);
  if (!prop) return;
  auto record = std::make_shared<const chara::GimmickProp>(std::move(*prop));
  // The entry gets its own Prop object, copied from the record, and the record's last two
  // placement words. It has to be built before the record is moved into the list below.
  cast.entries.push_back({kGimmickKind, kind, std::make_shared<const chara::Prop>(record->body.prop),
                          {record->placement[2], record->placement[3]}});
  cast.records.push_back(std::move(record));
}

}  // namespace

// Kinds without a model, such as 15, 20 or 45, give an error naming the kind. The views returned
// are of string literals, so they never expire.
std::expected<std::string_view, std::string> gimmick_object(std::int32_t kind) {
  switch (kind) {
    case 0: case 1: return "CMP_xgbbox00";
    case 2: case 3: case 7: return "CMP_xgbcont0";
    case 4: case 5: case 8: return "CMP_xgbbutt0";
    case 6: return "CMP_xgvirus0";
    case 9: return "CMP_xgbpot1";
    case 10: return "CMP_xgbpot0";
    case 11: return "CMP_xgbske1";
    case 12: return "CMP_xgbske0";
    case 13: return "CMP_xgbegg0";
    case 14: return "CMP_xgbegg1";
    case 17: return "CMP_xgsymbo0";
    default: break;
  }
  if (kind >= 22 && kind <= 44) return "CMP_trall";
  return std::unexpected(fmt::format("gimmick row {}", kind));
}

GimmickRecord gimmick_cast(std::span<const qrGimmickTable> rows, const chara::ModelLoader& load) {
  GimmickRecord cast;
  gimmick_cast(cast, rows, load);
  return cast;
}

// Appends to `cast` and clears nothing, so entries already there keep their place in front.
void gimmick_cast(GimmickRecord& cast, std::span<const qrGimmickTable> rows, const chara::ModelLoader& load) {
  if (auto circle = chara::magic_circle_prop(rows, load)) {
    cast.circle = std::make_shared<const chara::MagicCircle>(std::move(*circle));
    cast.entries.push_back(
        {kCircleKind, 0, std::make_shared<const chara::Prop>(cast.circle->body.prop), {kCircleWord, kCircleWord}});
  }
  // These 39 kinds (0 to 14, 17 and 22 to 44) are the ones `gimmick_object` names. A kind added
  // there is loaded only if it is listed here as well, while one listed here without a name is
  // skipped.
  std::vector<std::int32_t> kinds;
  for (std::int32_t k = 0; k <= 14; ++k) kinds.push_back(k);
  kinds.push_back(17);
  for (std::int32_t k = 22; k <= 44; ++k) kinds.push_back(k);
  for (const std::int32_t kind : kinds) {
    if (const auto object = gimmick_object(kind)) add(cast, rows, load, kind, *object);
  }
  // Both models go in under kind 20, so the pair can give two entries of the same kind, with
  // CMP_trall1 first.
  add(cast, rows, load, kPairKind, "CMP_trall1");
  add(cast, rows, load, kPairKind, "CMP_trall2");
}

GimmickRecord load_area_cast(const Archive& assets, std::span<const qrGimmickTable> rows,
                             std::span<const std::pair<std::int32_t, std::string>> foe_bodies) {
  GimmickRecord cast;
  for (const auto& [kind, file] : foe_bodies) {
    auto body = chara::load_prop(assets, file, "CMP_trall");
    if (body) cast.entries.push_back({kCharacterKind, kind, std::make_shared<const chara::Prop>(std::move(*body)), {}});
  }
  const chara::ModelLoader load = [&](std::string_view name) -> std::expected<desktop::QrsFileRef, std::string> {
    auto file = desktop::QrsFile::load(assets, name);
    if (!file) return std::unexpected(file.error().display());
    return std::move(*file);
  };
  gimmick_cast(cast, rows, load);
  return cast;
}

CharacterCast character_cast(std::span<const CastCharacter> characters) {
  CharacterCast cast;
  for (const CastCharacter& c : characters) {
    if (!c.body) continue;
    // An entry and its prop record are pushed together, so index i means the same character in
    // both lists.
    cast.entries.push_back({kCharacterKind, c.id, c.body, c.words});
    cast.props.push_back({c.id, 0, {}, nullptr});
  }
  return cast;
}

void install_area_cast(world::CombatState& state) {
  const GimmickRecord* cast = state.gimmicks.get();
  // Assigning, not appending, makes a repeated install replace the earlier one. With no area cast
  // loaded, only the party's lists remain.
  state.cast_entries = state.party_cast.entries;
  state.prop_records = state.party_cast.props;
  if (cast) {
    state.cast_entries.insert(state.cast_entries.end(), cast->entries.begin(), cast->entries.end());
    state.prop_records.insert(state.prop_records.end(), cast->props.begin(), cast->props.end());
  }
  state.gimmick_records = cast ? cast->records : std::vector<std::shared_ptr<const chara::GimmickProp>>{};
  state.circle_record = cast ? cast->circle : nullptr;
  // Each loaded record of a kind is one part of that kind's gimmick, and a body drawn as
  // it takes the two words that close the record for the part.
  state.gimmick_parts.clear();
  for (const auto& record : state.gimmick_records) {
    auto parts = std::ranges::find(state.gimmick_parts, record->row, &world::GimmickParts::id);
    // Inserting can move the vector's storage, so the iterator is taken anew from insert. Groups
    // stand in order of first appearance: rows 3, 5, 3 give a group for 3 with two parts, then one
    // for 5 with one part.
    if (parts == state.gimmick_parts.end()) parts = state.gimmick_parts.insert(parts, {record->row, {}});
    parts->parts.push_back({record->placement[2], record->placement[3]});
  }
}

}  // namespace tovel::combat
