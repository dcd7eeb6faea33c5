// The foes' swing trails, from their trail events to the quads the world draws.
#include "tovel/world/combat/foe_trails.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <span>

#include "tovel/battle/blocks.h"
#include "tovel/data/log.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/dust_weapons.h"

namespace tovel::world {
namespace {

const log::Target kTrailLog{"tovel_world::combat"};

// The foe's body as its event places it: its position, turned by its body angles. The
// trail rows name a node of the body; until the rows carry them, the body stands in.
class FoeTrailCallbacks final : public battle::TrailCallbacks {
 public:
  explicit FoeTrailCallbacks(const StageNote& note)
      : body_(ps2f::Mat4::from_rotation_translation(note.vectors[1], note.vectors[2])) {}
  // Each node name gets the same matrix, so all of a foe's trails swing from its body.
  std::optional<ps2f::Mat4> node_matrix(std::span<const std::uint8_t> /*name*/, bool /*ext*/) override {
    return body_;
  }

 private:
  ps2f::Mat4 body_;
};

FoeTrails& trails_of(CombatState& state) {
  // Made at the first trail note, so until then the pointer is null and foe_trail_step has to test
  // it before it clears a leaving foe.
  if (!state.foe_trails) state.foe_trails = std::make_shared<FoeTrails>();
  return *state.foe_trails;
}

std::vector<battle::WeaponTrail> make_trails(CombatState& state, const StageNote& note, const TrailRowSource& rows) {
  const std::uint8_t volume = state.shared ? state.shared->volume : 0;
  // The note's data names the block and its first word the row count; without a fight set up the
  // volume is 0.
  auto made = rows(volume, note.data, note.words[0]);
  if (!made) {
    // The flag is shared by all foes, so only the first failure is logged; later ones give an
    // empty list silently.
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) kTrailLog.warn("{}", made.error());
    return {};
  }
  return battle::WeaponTrail::from_rows(*made);
}

void step_trails(FoeTrails& all, std::uint64_t slot, const StageNote& note) {
  std::vector<battle::WeaponTrail>& trails = all.by_slot[slot];
  if (trails.empty()) return;
  // The words: count, colour, clip, the clip's frame, effects on, from a clip cue.
  const battle::Swing swing{.colour = note.words[1],
                            .kind = 6,
                            .frame = static_cast<std::int16_t>(note.words[3]),
                            .slot = static_cast<std::uint16_t>(std::clamp(note.words[2], 0, 0xFFFF)),
                            .on = static_cast<std::uint8_t>(note.words[4] != 0 ? 1 : 0)};
  FoeTrailCallbacks cb(note);
  battle::TrailDrawList out;
  battle::WeaponTrail::step(trails, swing, cb, out);
  // Replaces what the slot drew before, so a foe shows only its latest step.
  all.drawn[slot] = std::move(out.items);
}

}  // namespace

std::expected<std::vector<battle::WeaponTrailRow>, std::string> combat_trail_rows(std::uint8_t volume,
                                                                                  std::string_view block,
                                                                                  std::int32_t count) {
  const std::span<const qrEnemyWpInfo> rows = battle::blocks::weapon_info(volume, block, 0);
  std::vector<battle::WeaponTrailRow> out;
  // A negative count becomes 0 before the cast, which would otherwise turn it into a huge number.
  // A count of 5 over 3 rows reads 3.
  const auto n = std::min<std::size_t>(rows.size(), static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t i = 0; i < n; ++i) {
    auto row = battle::weapon_trail_row(rows[i]);
    // One row that can't be read fails the whole block; the rows already converted are dropped.
    if (!row) return std::unexpected(row.error());
    out.push_back(std::move(*row));
  }
  return out;
}

// Joins neighbouring entries into quads, where a cont of 0 starts a new strip. Four entries with
// cont 0 on the third give two quads, first to second and third to fourth. Lists of fewer than two
// entries give none.
std::vector<TrailQuad> trail_quads(const std::vector<battle::RibbonEntry>& list) {
  std::vector<TrailQuad> quads;
  for (std::size_t i = 1; i < list.size(); ++i) {
    const battle::RibbonEntry& first = list[i - 1];
    const battle::RibbonEntry& next = list[i];
    if (next.cont == 0) continue;
    quads.push_back(TrailQuad{TrailVertex{first.a, first.colour_a}, TrailVertex{first.b, first.colour_b},
                              TrailVertex{next.a, next.colour_a}, TrailVertex{next.b, next.colour_b}});
  }
  return quads;
}

// Reads the events from start on and rebuilds the world's quads only if a trail was stepped or a
// foe left; otherwise the quads of the last rebuild stay.
void foe_trail_step(CombatState& state, std::size_t start, const TrailRowSource& rows) {
  const std::size_t from = std::min(start, state.events.size());
  bool stepped = false;
  for (std::size_t i = from; i < state.events.size(); ++i) {
    const CombatEvent& e = state.events[i];
    if (e.tag == 3 && e.entry && e.entry->kind == kMemberLeaves && state.foe_trails) {
      state.foe_trails->by_slot.erase(e.slot);
      state.foe_trails->drawn.erase(e.slot);
      // A foe leaving counts as a step, so the rebuild below takes its quads away.
      stepped = true;
      continue;
    }
    const std::optional<StageNote> note = stage_note_of(e);
    if (!note || note->kind != kFoeTrailNote) continue;
    FoeTrails& all = trails_of(state);
    // Tests for the key and not for an empty list, so a slot whose rows failed isn't looked up
    // again until its foe leaves.
    if (!all.by_slot.contains(e.slot)) all.by_slot[e.slot] = make_trails(state, *note, rows);
    // A cue's event only names the trail; the frame's own steps it.
    if (note->words[5] != 0) continue;
    step_trails(all, e.slot, *note);
    stepped = true;
  }
  if (!stepped) return;
  state.trails.clear();
  // Goes over each slot drawn so far, so a foe without a step in this pass keeps its last quads.
  // The pointer is set here, as both ways of setting stepped need it.
  for (const auto& [slot, items] : state.foe_trails->drawn) {
    for (const battle::TrailDrawItem& item : items) {
      for (const auto* list : {&item.list_a, &item.list_b}) {
        std::vector<TrailQuad> quads = trail_quads(*list);
        if (!quads.empty()) state.trails.push_back(std::move(quads));
      }
    }
  }
}

}  // namespace tovel::world
