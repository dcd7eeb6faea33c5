// Enemy bodies by placement, and the rideable creature at its marker.
#include "tovel/world/chara/markers_bodies.h"

#include <algorithm>

#include "tovel/world/chara/markers.h"

namespace tovel::chara {

namespace {

using namespace std::string_view_literals;

// The place in this list sets the body slot, two past the index, and "cdogbod1" is absent:
// "cdogbod4" is entry 3 and slot 5.
constexpr std::array kNumberedBodies{"cdogbod0"sv, "cdogbod2"sv, "cdogbod3"sv, "cdogbod4"sv, "cdogbod5"sv,
                                     "cdogbod6"sv, "cdogbod7"sv, "cdogbod8"sv, "cdogbod9"sv};
constexpr std::string_view kCreatureModel = "CMP_trall";
constexpr std::int32_t kFirstCreature = 145, kLastDummyCreature = 153;

// The creature's markers for the constructor: the town's named dummies.
class TownCreatureMarkers final : public moggle::MoggleMarkers {
 public:
  // The town file is borrowed and has to outlive this object. With a null town, every marker
  // lookup comes back empty.
  explicit TownCreatureMarkers(const desktop::QrsFile* town) : town_(town) {}
  std::optional<ps2f::Vec4> marker(std::string_view name) const override {
    return town_ ? marker_position(*town_, name) : std::nullopt;
  }

 private:
  const desktop::QrsFile* town_;
};

// Slots 0 and 1 are the special bodies, and the numbered ones start at 2. A loaded body stays in
// its slot for later creatures, while a failed load leaves the slot empty, so the next call tries
// again.
std::expected<moggle::PropRef, std::string> creature_body(const CreatureInputs& in, std::size_t slot) {
  moggle::PropRef* held = slot < 2 ? &in.bodies->special[slot] : &in.bodies->numbered[slot - 2];
  // The first special slot is the town's own body, which the town loads itself.
  if (*held || slot == 0) return *held;
  const std::string_view file = slot == 1 ? "cdogboda"sv : kNumberedBodies[slot - 2];
  // Without a loader, the error is just the file name.
  auto loaded = in.load ? in.load(file, kCreatureModel) : std::unexpected(std::string(file));
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  *held = std::move(*loaded);
  return *held;
}

}  // namespace

// Adds a body for each enemy row the list does not hold yet, so calling again with the same
// placements does not load a held body twice. New rows are loaded in ascending order.
void load_enemy_bodies(EnemyBodies& list, const EnemyBodyLoader& load, std::span<const EnemyPlacement> placements) {
  std::vector<std::int32_t> rows;
  for (const EnemyPlacement& p : placements)
    if (p.enemy) rows.push_back(p.row);
  std::ranges::sort(rows);
  // unique removes only neighbouring duplicates, so the rows have to be sorted first.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::erase_if(rows, [&](std::int32_t row) {
    return std::ranges::any_of(list.bodies, [row](const auto& body) { return body && body->row == row; });
  });
  for (const std::int32_t row : rows) {
    world::Made<world::EnemyBody> body = load(row);
    // A row that fails to load is skipped without a report and stays absent, so a later call asks
    // for it again.
    if (!body) continue;
    // The file is read here before the next line moves the body away, so these two steps must keep
    // their order.
    list.entries.push_back({2, row, body->main.file});
    list.bodies.push_back(std::make_unique<world::EnemyBody>(std::move(*body)));
  }
}

std::string_view creature_marker(std::int32_t kind, std::int32_t slot) {
  if (kind <= kLastDummyCreature) {
    // Kind 145 has the first dummy to itself. From 146 on, even and odd kinds alternate: 148 uses
    // "DMY_cdog1" and 149 "DMY_cdog2".
    if (kind < 146) return "DMY_cdog0";
    return kind % 2 == 0 ? "DMY_cdog1" : "DMY_cdog2";
  }
  // Kinds from 154 on have no dummy of their own and stand at a marker chosen by slot.
  switch (slot) {
    case 1: return "DMY_marker34";
    case 2: return "DMY_marker27";
    case 3: return "DMY_marker118";
    default: return "DMY_marker01";
  }
}

std::size_t creature_body_slot(std::string_view file) {
  if (file == "cdogbodb") return 0;
  if (file == "cdogboda") return 1;
  const auto at = std::ranges::find(kNumberedBodies, file);
  // A name not in the list falls back to slot 2, the same as "cdogbod0".
  return 2 + (at == kNumberedBodies.end() ? 0 : static_cast<std::size_t>(at - kNumberedBodies.begin()));
}

// An empty optional means no creature was made, for example because the town, the marker or the
// record is missing. An error is returned only when the body cannot be loaded.
std::expected<std::optional<Creature>, std::string> make_creature(const CreatureInputs& in, std::int32_t kind,
                                                                  std::int32_t slot, std::int32_t value) {
  // 1. The marker: the creature's own dummy (with its rotation), or a town marker.
  const std::string_view marker = creature_marker(kind, slot);
  if (!in.town) return std::nullopt;
  const DummyPose pose = dummy_pose_deg(*in.town, marker);
  if (!pose.found) return std::nullopt;
  // 2. The creature record.
  if (kind < kFirstCreature || !in.table || !in.bodies) return std::nullopt;
  // Kind 145 is record 0. The check on kind above keeps the difference from being negative when it
  // is cast to unsigned.
  const auto record = static_cast<std::size_t>(kind - kFirstCreature);
  if (record >= in.table->rows.size()) return std::nullopt;
  const moggle::MoggleRow row = in.table->rows[record];
  // 3. Its body, shared through the slots.
  auto body = creature_body(in, creature_body_slot(world::name_before_dot(row.file)));
  if (!body) return std::unexpected(std::move(body.error()));
  // 4. The creature itself.
  const TownCreatureMarkers markers(in.town);
  moggle::MoggleInputs made;
  made.files = in.files;
  made.table = in.table;
  made.adult = in.adult;
  // This points to a local object, so it is valid only until make_creature returns.
  made.markers = &markers;
  made.hits = in.hits;
  made.save = in.save;
  made.slot = slot;
  made.row = row;
  made.body = *body;
  made.position = pose.position;
  // From kind 154 on, the marker's rotation is not passed on, even where the marker has one.
  if (kind <= kLastDummyCreature) made.rotation = {pose.rotation[0], pose.rotation[1], pose.rotation[2], 0};
  made.value = value;
  std::optional<moggle::Moggle> moggle = moggle::Moggle::make(made);
  if (!moggle) return std::nullopt;
  Creature creature{std::move(*moggle), std::nullopt};
  if (kind <= kLastDummyCreature) creature.marker = std::string(marker);
  return creature;
}

}  // namespace tovel::chara
