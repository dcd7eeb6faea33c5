// Entering an area and leaving it. The entry carries the session's state into a new world
// (the save record, the event machine, the member memory, what the last area kept), and
// leaving hands the same kinds of state back. A failed entry keeps the save record: the
// world's load gives it back, and a failed assembly gets the world's own first.
#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "tovel/data/area.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/title_tables.h"
#include "tovel/desktop/card.h"
#include "tovel/event/vm/vm.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_entry.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/session.h"
#include "tovel/game/settings.h"
#include "tovel/world/load.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

// The session's world record as the load takes it, and refreshed from the new world: the
// entry point's four words and its facing in the seventh; the rest 0.
std::array<std::uint8_t, 32> world_record_from(const world::WorldState& w) {
  std::array<std::uint32_t, 8> words{w.entry_place.position.x, w.entry_place.position.y, w.entry_place.position.z,
                                     w.entry_place.position.w, 0, 0, w.entry_place.facing, 0};
  std::array<std::uint8_t, 32> out{};
  for (std::size_t i = 0; i < 8; ++i)
    for (std::size_t b = 0; b < 4; ++b) out[4 * i + b] = static_cast<std::uint8_t>(words[i] >> (8 * b));
  return out;
}

// The display text of a keyword id, empty when the table lacks it.
std::string_view keyword_text(const AreaTable* table, std::int32_t id) {
  if (!table) return {};
  const Keyword* k = table->keyword_by_id(id);
  return k ? k->word : std::string_view();
}

// The name the status line gives the place: a town's as its loading card shows it, a
// field's or dungeon's the three words it was reached by; none where the tables have none.
std::optional<std::string> place_name_of(const SessionState& s, const DiscSource& source) {
  auto volume = source.volume();
  if (!volume) return std::nullopt;
  if (s.place.kind == 0 && s.place.place >= 0 && s.place.place < 5) {
    auto group = store::instance().group_checked<LoadDisp>(*volume, store::Group::LoadDisp, &LoadDisp::read);
    if (!group) return std::nullopt;
    const std::vector<TownCard>& cards = (*group)->card;
    const auto town = static_cast<std::size_t>(s.place.place);
    if (town < cards.size() && !cards[town].sub.empty()) return std::string(cards[town].sub);
    return std::nullopt;
  }
  if (!s.gate_area) return std::nullopt;
  auto table = store::area_checked(*volume);
  if (!table) return std::nullopt;
  std::string words;
  for (const std::int32_t id : s.gate_area->words) {
    const std::string_view word = keyword_text(*table, id);
    if (word.empty()) return std::nullopt;
    words += words.empty() ? std::string(word) : fmt::format(" {}", word);
  }
  return words;
}

}  // namespace

void give_card_access(AreaScene& scene, const std::optional<std::filesystem::path>& card_folder,
                      std::pair<std::uint32_t, std::uint32_t> words) {
  if (card_folder && scene.field_ui)
    scene.field_ui->set_card_access(std::make_unique<desktop::FolderCard>(
        std::array<std::optional<std::filesystem::path>, 2>{*card_folder, std::nullopt}, scene.world->volume));
  scene.field_ui_words = words;
}

AreaEntry enter_area(SessionState& s, desktop::SaveContext save, std::unique_ptr<event::EventVm> events,
                     std::uint32_t flag, world::WorldNeighbours& neighbours, const AreaParts& parts) {
  // 1. The shops restock for the change of place; a disc that cannot tell its volume only
  //    skips it.
  restock_for_entry(s, save, *game_restock_sides());

  // 2. The disc is opened again for the load.
  auto source = open_disc_source(s.source_path);
  if (!source)
    return std::unexpected(AreaEntryFailure{fmt::format("{}: {}", s.source_path.string(), source.error()),
                                            std::move(save), std::move(events)});

  // 3. The world's load, with what the last area kept (taken whatever the load answers).
  world::LoadArgs args;
  args.assets = s.archive;
  args.save_record = world_record_of(std::move(save));
  args.place = s.place;
  args.area_record = s.gate_area.value_or(world::AreaRecord{});
  args.carry = std::exchange(s.kept_area, {});
  args.entry_counts.base = static_cast<std::int32_t>(s.frame);
  args.entry_counts.entry_data = s.world_record;
  args.entry_counts.fresh_entry = static_cast<std::uint8_t>(flag);
  args.party = s.member_memory ? *s.member_memory : world::PartyBlock::fresh();
  auto loaded = world::WorldState::load(neighbours, std::move(args));
  if (!loaded) {
    return std::unexpected(AreaEntryFailure{
        fmt::format("area {} town {} field {} dungeon {}: {}", s.place.kind, s.place.place, s.place.dungeon,
                    s.place.section, loaded.error().error),
        save_context_of(std::move(loaded.error().record)), std::move(events)});
  }

  // 4. The world's fix-up: the session's carried values go in (the second world byte
  //    only once), the last area's named points come back when the map is the same one,
  //    and the world record is refreshed from the new world.
  loaded->link.carried_value = s.world_value;
  loaded->link.carried_bytes = s.world_bytes;
  s.world_bytes[1] = 0;
  if (auto memo = std::exchange(s.area_memo, std::nullopt); memo && loaded->area && memo->name == loaded->area->base().name)
    loaded->area->base_edit().named_points = std::move(memo->entries);
  s.world_record = world_record_from(*loaded);

  // 5. The scene; a failed assembly hands back the world's save record.
  world::WorldSaveRecord kept = world::save_record(*loaded);
  auto scene = AreaScene::assemble(s.source_path, s.archive, std::move(*loaded), events, parts);
  if (!scene)
    return std::unexpected(AreaEntryFailure{std::move(scene.error()), save_context_of(std::move(kept)), std::move(events)});
  auto box = std::make_unique<AreaScene>(std::move(*scene));
  box->place_name = place_name_of(s, *source);

  // 6, 7. The memory card and the save menus' words; the journal hears of the place.
  give_card_access(*box, s.card_folder, s.field_ui_words);
  report_entry(s, box->world->save_record.save);
  return box;
}

AreaEntry enter_area_with_loading(SessionState& s, desktop::SaveContext save, std::unique_ptr<event::EventVm> events,
                                  std::uint32_t flag, world::WorldNeighbours& neighbours, const AreaParts& parts) {
  // 1, 2. The loading card of the place, with the gate area's three words.
  s.settled = false, s.game_started = false;
  const auto kind = loading_kind(s.place, s.gate_area, s.world_bytes[1] != 0);
  if (kind && s.archive) {
    std::uint8_t volume = 0;
    const AreaTable* table = nullptr;
    if (auto source = open_disc_source(s.source_path)) {
      if (auto v = source->volume()) {
        volume = v->index();
        if (auto t = store::area_checked(*v)) table = *t;
      }
    }
    std::array<std::string_view, 3> words{};
    if (s.gate_area)
      for (std::size_t i = 0; i < 3; ++i) words[i] = keyword_text(table, s.gate_area->words[i]);
    s.loading = LoadingDisplay::make(static_cast<std::uint8_t>(*kind), *s.archive, volume, s.place.row, s.place.place,
                                     words);
  } else {
    s.loading.reset();
  }

  // 3. The members the entry reads, recorded on this thread.
  archive_track_reads();
  AreaEntry entry = enter_area(s, std::move(save), std::move(events), flag, neighbours, parts);
  std::set<ArchiveRead> reads = archive_take_reads();

  // 4, 5. A timed disc holds the picture for the members new since the last switch; a
  //       member read again before the next switch costs nothing.
  if (auto model = disc_model()) s.loading_hold = load_hold_frames(*model, reads, s.text_cache);
  for (const ArchiveRead& r : reads) s.text_cache.insert(r.name);
  return entry;
}

LeftArea leave_area(std::unique_ptr<AreaScene> scene) {
  world::WorldState& w = *scene->world;
  // 1 to 3. The world's members keep their states in the party block the world carries;
  //         the save record, the gate area, the place and the memory are read before
  //         the world ends.
  LeftArea left{.kept_area = {},
                .events = nullptr,
                .save = save_context_of(world::save_record(w)),
                .gate_area = w.area_record,
                .place = w.place,
                .member_memory = w.party};
  // 4, 5. The machine goes on; the world ends and hands over what it keeps.
  left.events = std::move(scene->events);
  left.kept_area = w.finish();
  // 6. The rest of the scene goes with it.
  scene.reset();
  return left;
}

}  // namespace tovel
