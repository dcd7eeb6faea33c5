/*
 * Carries out the entry rules against the session and the save. restock_for_entry finds the disc
 * volume, rebuilds the world's generator from the save and lets the restock sides refill members
 * and shops, then stores the generator's state again. report_entry turns the same place into an
 * event and either emits it or queues it in the journal. Both read the session's place, so it must
 * already describe the new place and the one before it.
 */
#include <fmt/format.h>

#include "../session/session_log.h"
#include "save_words.h"
#include "tovel/battle/items.h"
#include "tovel/data/area.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/store.h"
#include "tovel/events/journal.h"
#include "tovel/game/area_entry.h"
#include "tovel/game/session.h"
#include "tovel/world/props.h"
#include "tovel/world/systems/restock.h"

namespace tovel {
namespace {

using session_detail::kSessionLog;

class GameRestockSides final : public world::RestockSides {
 public:
  void battle(SaveData& save, std::uint8_t volume) override {
    battle::items::restock_members(save, battle::items::ItemTables::load(volume));
  }
  // The shops' rows refilled from the volume's NewGame and FieldUi groups; a volume
  // without them leaves the rows as they are.
  void world(SaveData& save, std::uint8_t volume, std::int32_t server, Lcg64& random) override {
    const Volume v = Volume::from_index(volume);
    auto newgame = store::instance().group_checked<NewGame>(v, store::Group::NewGame, &NewGame::read);
    // Both groups are loaded before any row is touched, so a failure of either one leaves the rows
    // whole and only logs a warning.
    if (!newgame) return kSessionLog.warn("the shops' restock: {}", newgame.error());
    auto fieldui = store::instance().group_checked<FieldUi>(v, store::Group::FieldUi, &FieldUi::read);
    if (!fieldui) return kSessionLog.warn("the shops' restock: {}", fieldui.error());
    systems::restock(save, **newgame, **fieldui, server, random.state);
  }
};

}  // namespace

std::unique_ptr<world::RestockSides> game_restock_sides() { return std::make_unique<GameRestockSides>(); }

// An unreadable source, an unknown volume or a missing save returns before the generator is made,
// leaving the save and its random word unchanged.
void restock_for_entry(const SessionState& s, desktop::SaveContext& save, world::RestockSides& sides) {
  auto source = open_disc_source(s.source_path);
  if (!source) return kSessionLog.warn("the restock: {}", source.error());
  auto volume = source->volume();
  if (!volume) return kSessionLog.warn("the restock: {}", volume.error());
  if (!save.save) return;
  // The restock draws from the world's own generator, whose state travels in the
  // record's second word.
  Lcg64 random(save.words[1]);
  world::restock_on_entry(sides, restock_kind(s.place), *save.save, static_cast<std::uint8_t>(volume->index()),
                          s.place.row, random);
  // Without this write the next restock would start from the old state and repeat the same draws.
  save.words[1] = random.state;
}

// A failed area load is not fatal: the table stays null and place_report falls back to the server
// in the scene words. While events are being collected the event goes out at once; otherwise it
// waits in the journal's pending list.
void report_entry(SessionState& s, const SaveData& save) {
  const AreaTable* table = nullptr;
  if (auto t = store::area_checked(Volume::from_index(s.volume))) table = *t;
  auto event = place_report(s.place, s.gate_area, table, save);
  if (!event) return;
  if (events::is_collecting()) {
    events::emit_event(std::move(*event));
  } else {
    s.journal.pending.push_back(std::move(*event));
  }
}

}  // namespace tovel
