/*
 * Gathers the read-only data that the battles of one volume share, and builds the special model
 * with a weapon in its hands. The disc overload resolves the volume and passes it to the overload
 * that fills the setup, which is handed out as a pointer to const. The model loader resolves the
 * file, body object, motion clips and colour objects, then lets the hand step hang the weapon on
 * the finished body. That hand step can also be called alone to change the weapon, since the
 * record remembers which attachments came from the last one.
 */
#include "tovel/world/combat/setup.h"

#include <algorithm>

#include <fmt/format.h>

#include "tovel/data/battle_tables.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::combat {
namespace {

// The position in this table is the motion number, and names may repeat: motions 9 and 10 both
// play ANM_ctu1dwn0.
constexpr std::array<std::string_view, ModelRecord::kMotions> kSpecialMotions = {
    "ANM_ctu1nut0", "ANM_ctu1nut1", "ANM_ctu1nut2", "ANM_ctu1nut3", "ANM_ctu1nut4", "ANM_ctu1run0",
    "ANM_ctu1wal0", "ANM_ctu1dmg0", "ANM_ctu1dmg1", "ANM_ctu1dwn0", "ANM_ctu1dwn0", "ANM_ctu1nut2",
    "ANM_ctu1nut2", "ANM_ctu1nut2", "ANM_ctu1nut2", "ANM_ctu1atc0", "ANM_ctu1atc1", "ANM_ctu1mag0",
    "ANM_ctu1mag1", "ANM_ctu1ski2", "ANM_ctu1ski3", "ANM_ctu1ski4", "ANM_ctu1nut2", "ANM_ctu1nut2",
    "ANM_ctu1hac4b", "ANM_ctu1atc0"};
constexpr std::string_view kBodyObject = "CMP_trall";

}  // namespace

const std::array<std::string_view, ModelRecord::kMotions>& special_motions() { return kSpecialMotions; }

// The tables must be loaded before the foe lists, which are copied out of them. The entry lists
// get one element per enemy in table order, so an enemy's index finds its list.
std::shared_ptr<const CombatSetup> load_area_combat(Volume volume) {
  auto setup = std::make_shared<CombatSetup>();
  setup->tables = battle::Tables::load(volume.index());
  setup->gimmicks = battle::GimmickTable::build(volume);
  const Battle& group = store::battle(volume);
  setup->character_lists = {group.enemy_lists, group.enemy_list_ends, volume.index()};
  setup->foe_lists.race_sizes = setup->tables.race_sizes;
  for (const battle::EnemyEntry& e : setup->tables.enemies) setup->foe_lists.entry_lists.push_back(e.kind_block.entry_list);
  setup->player_motions = battle::CorylData::load(volume);
  setup->member_motions = battle::FellowData::load(volume);
  setup->volume = volume.index();
  return setup;
}

Built load_area_combat(const DiscSource& source) {
  const DataResult<Volume> volume = source.volume();
  if (!volume) return std::unexpected(volume.error().display());
  return load_area_combat(*volume);
}

// A missing file, body object or clip fails the whole load, while a weapon that can't be loaded
// doesn't: the hands are then just left empty.
std::expected<ModelRecord, std::string> load_special_model(const ArchiveRef& assets, std::string_view weapon) {
  if (!assets) return std::unexpected(fmt::format("{}: no assets to load it from", kSpecialModel));
  auto loaded = desktop::QrsFile::load(*assets, kSpecialModel);
  if (!loaded) return std::unexpected(loaded.error().display());
  ModelRecord r;
  r.file = std::move(*loaded);
  const std::optional<std::int32_t> body = r.file->object_index(kBodyObject);
  if (!body) return std::unexpected(fmt::format("{}: no object {}", kSpecialModel, kBodyObject));
  const auto& clumps = r.file->objects.clumps;
  // Without a clump whose id is the body's object index, the ids keep their default value and
  // loading goes on.
  if (const auto own = std::ranges::find(clumps, *body, &qrs::Clump::id); own != clumps.end()) r.ids = own->members;
  for (std::size_t i = 0; i < kSpecialMotions.size(); ++i) {
    const std::optional<std::size_t> clip = r.file->find(kSpecialMotions[i]);
    if (!clip) return std::unexpected(fmt::format("{}: no clip {}", kSpecialModel, kSpecialMotions[i]));
    r.motions[i] = *clip;
  }
  r.colour_objects = {r.file->object_index("CLT_ctu1body"), r.file->object_index("CLT_ctu1bodyc1")};
  r.two_colour = r.colour_objects[0] && r.colour_objects[1];
  auto prop = chara::prop_by_object_name(r.file, kBodyObject);
  if (!prop) return std::unexpected(std::move(prop.error()));
  r.body = std::move(*prop);
  attach_special_hands(r, assets, weapon);
  return r;
}

// The early returns come before the record is touched, so when the weapon can't be loaded the
// hands of the earlier one stay.
void attach_special_hands(ModelRecord& record, const ArchiveRef& assets, std::string_view weapon) {
  const std::string right = fmt::format("MDL_{}r", weapon), left = fmt::format("MDL_{}l", weapon);
  if (!assets) return;
  auto loaded = desktop::QrsFile::load(*assets, weapon);
  if (!loaded) return;
  const chara::QrsFileRef file = std::move(*loaded);
  // The hands hang only what this weapon brings: whatever an earlier one hung goes.
  std::erase_if(record.body.attachments, [&](const chara::PropAttachment& a) {
    // Node, object and file must all match, so another attachment on the same hand node survives.
    // This runs before the hands list is cleared, because that list says what to remove.
    return std::ranges::any_of(record.hands, [&](const chara::PropAttachment& h) {
      return h.node == a.node && h.object == a.object && h.file == a.file;
    });
  });
  record.hands.clear();
  for (const auto& [node, object] : {std::pair{chara::kRightHand, std::string_view(right)},
                                     std::pair{chara::kLeftHand, std::string_view(left)}}) {
    // A weapon may bring one hand only: a failed attach skips that side. The copy below relies on
    // attach having put the new attachment last.
    if (!record.body.attach(node, file, object)) continue;
    record.hands.push_back(record.body.attachments.back());
  }
  record.weapon_file = file;
}

}  // namespace tovel::combat
