// The area scene as the session's scene record, and the session's area maker: the entry
// through the world's neighbours, and the change of place that leaves one area for the
// next.
#include <fmt/format.h>

#include "../desktop/desktop_events.h"
#include "../session/scene_forward.h"
#include "../session/session_log.h"
#include "tovel/data/disc_source.h"
#include "tovel/event/vm/vm.h"
#include "tovel/fieldui/ctrl.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/place_lookups.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/session.h"
#include "tovel/world/area_answers.h"
#include "tovel/world/chara/party_members.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/dungeon/build.h"
#include "tovel/world/dungeon/cells.h"
#include "tovel/world/dungeon/place.h"
#include "tovel/world/field/area.h"
#include "tovel/world/game_neighbours.h"
#include "tovel/world/story_map.h"
#include "tovel/world/town/area.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

using session_detail::kSessionLog;

class AreaRecord final : public ForwardingRecord<AreaScene> {
 public:
  using ForwardingRecord::ForwardingRecord;

  SceneKind kind() const override { return SceneKind::Area; }
  AreaScene& scene() { return *scene_; }
  AreaScene* area_scene() override { return scene_.get(); }
  bool press_action(std::string_view name) override { return scene_->press_action(name); }
  SaveData* scene_save() override { return &scene_->world->save_record.save; }
  bool pausable() const override { return scene_->entry_settled(); }
  void take_frame_values(std::uint32_t frame, float hud_scale) override {
    scene_->map_display.hud_scale = hud_scale;
    scene_->world->link.session_frame = frame;
  }
  bool settled() const override { return scene_->phase == 0 || scene_->phase == 3 || scene_->phase == 4; }
  std::optional<std::array<std::uint8_t, 16>> world_value() const override {
    return scene_->world->link.carried_value;
  }
  bool add_play_frames(std::uint32_t frames) override {
    scene_->world->add_play_frames(static_cast<std::int32_t>(frames));
    return true;
  }

  LeftScene leave() override {
    LeftArea left = leave_area(std::move(scene_));
    LeftScene out;
    out.save = std::move(left.save);
    if (left.events) out.events = std::make_unique<DesktopEvents>(std::move(left.events));
    out.kept_area = std::move(left.kept_area);
    out.gate_area = left.gate_area;
    out.member_memory = std::make_shared<const world::PartyBlock>(std::move(left.member_memory));
    return out;
  }
};

// The session keeps the world's carried value and both its flag bytes (the second, which
// the field UI's event 46 sets, reaches only the next world), and the named points of
// the map; then the world readies its party for the leaving.
void carry_out_of(AreaScene& scene, SessionState& s) {
  world::WorldState& w = *scene.world;
  s.world_bytes = w.link.carried_bytes;
  s.world_value = w.link.carried_value;
  w.prepare_leave();
  s.area_memo.reset();
  if (w.area) s.area_memo = AreaMemo{w.area->base().name, w.area->base().named_points};
}

// A jump by keyword ids: the area the words make on the current server, its random word
// into the save record, and its gate area, which keeps the words and seed the party came
// by from a field or dungeon (a town's record is all zero and names no area). Words that
// make no area leave everything as it was.
void go_by_words(Session& session, const std::array<std::int32_t, 3>& ids, desktop::SaveContext& save) {
  SessionState& s = session.state();
  if (!save.save) return;
  auto found = area_of_words(s.source_path, ids, s.place.row, *save.save);
  if (!found) {
    kSessionLog.warn("{}", found.error());
    return;
  }
  set_area_random(s.source_path, PlaceKey{PlaceKey::kWords, ids}, 0, s.place.row, save);
  GateArea next = *found;
  if (s.gate_area && s.place.kind != 0) next.words = s.gate_area->words, next.seed = s.gate_area->seed;
  s.gate_area = next;
  s.kept_area = {};
  // A keyword area is entered at its field, in the town the party stands in.
  s.place.apply(world::TownRecord{world::TownRecord::kFull, 1, world::TownRecord::kKeep, next.code, -1, -1, -1},
                *save.save);
}

}  // namespace

std::unique_ptr<world::WorldNeighbours> SceneMaker::world_neighbours(Session& session) {
  auto source = open_disc_source(session.state().source_path);
  world::Built<Volume> volume = std::unexpected(source ? std::string() : fmt::format("{}", source.error()));
  if (source) {
    if (auto v = source->volume()) volume = *v;
    else volume = std::unexpected(fmt::format("{}", v.error()));
  }
  auto neighbours = std::make_unique<world::GameNeighbours>(std::move(volume));
  // The values the demonstration answers for itself; a real disc has none, and a file
  // that does not read is said and played without.
  std::shared_ptr<const world::AreaAnswers> answers;
  if (source) {
    auto loaded = world::load_area_answers(*source);
    if (loaded) answers = std::move(*loaded);
    else kSessionLog.warn("the demonstration's answers: {}", loaded.error());
  }
  // Area combat reads the battle data of the disc's own volume, with the answers' speed
  // and motion record.
  if (source) {
    auto disc = std::make_shared<DiscSource>(std::move(*source));
    neighbours->slots.load_area_combat = [disc, answers]() -> world::Built<std::shared_ptr<const combat::CombatSetup>> {
      auto setup = combat::load_area_combat(*disc);
      if (setup && answers) return answers->fill(std::move(*setup));
      return setup;
    };
  }
  // Every kind of area is built; a town needs its descriptor, which only the
  // demonstration's answers give yet.
  neighbours->slots.town = [answers](const world::TownBuild& build) {
    const town::TownDescriptor* answered = answers ? answers->town(build.town) : nullptr;
    return town::build_town_area(build, answered ? answered : town::town_descriptor(build.town));
  };
  // A town entered at its own point stands the player at its descriptor's start.
  neighbours->slots.town_entry = [](world::Area& town, const std::array<std::uint8_t, 32>&) {
    const world::TownState place;
    const world::EntryPlace at = town.entry_place(world::EntryContext{place});
    return world::TownEntry{at.position, at.facing};
  };
  neighbours->slots.story_map = &world::build_story_map;
  neighbours->slots.field = &field::field_neighbour;
  neighbours->slots.restore_field = &field::restore_field_record;
  neighbours->slots.dungeon = &dungeon::dungeon_neighbour;
  neighbours->slots.reenter_dungeon = [](world::Area& area, std::int32_t room) {
    if (dungeon::DungeonArea* d = dungeon::dungeon_of(area)) dungeon::start_in_room(*d, room);
  };
  // The player's weapon model, as the party services name it.
  neighbours->slots.member_model_name = [](const combat::CombatSetup* shared,
                                           const SaveData& save) -> std::optional<std::string> {
    auto weapon = chara::member_model_name(shared, save, 0);
    if (!weapon) return std::nullopt;
    return std::move(weapon->first);
  };
  return neighbours;
}

AreaParts SceneMaker::area_parts() { return AreaParts::game(); }

SetupResult SceneMaker::enter_area(Session& session, desktop::SaveContext save, EventMachineBox events,
                                   std::uint32_t flag, bool with_loading) {
  std::unique_ptr<event::EventVm> vm = take_desktop_vm(events);
  std::unique_ptr<world::WorldNeighbours> neighbours = world_neighbours(session);
  const AreaParts parts = area_parts();
  AreaEntry entry = with_loading ? enter_area_with_loading(session.state(), std::move(save), std::move(vm), flag,
                                                           *neighbours, parts)
                                 : tovel::enter_area(session.state(), std::move(save), std::move(vm), flag, *neighbours,
                                                     parts);
  if (!entry) {
    AreaEntryFailure& f = entry.error();
    if (f.events) events = std::make_unique<DesktopEvents>(std::move(f.events));
    return std::unexpected(SetupFailure{std::move(f.error), std::move(f.save), std::move(events)});
  }
  return std::make_unique<AreaRecord>(std::move(*entry));
}

SetupResult SceneMaker::change_place(Session& session, SceneBox area, PlaceRequest request) {
  SessionState& s = session.state();
  auto* record = dynamic_cast<AreaRecord*>(area.get());
  if (!record) fatal("a change of place from a scene the area maker did not make");
  // 2. What the next area takes from this one before it goes: the field UI's list
  //    cursors, the world's carried value and flag bytes, and the named points of its map.
  std::optional<fieldui::MenuListSnapshot> lists;
  if (AreaScene& scene = record->scene(); scene.field_ui) lists = fieldui::menu_snapshot(*scene.field_ui);
  carry_out_of(record->scene(), s);
  // 3. The next area gets what this one keeps, its gate area and its members' memory.
  LeftScene left = area->leave();
  area.reset();
  s.kept_area = std::move(left.kept_area);
  s.gate_area = std::move(left.gate_area);
  s.member_memory = std::move(left.member_memory);
  if (!left.save) fatal("an area was left without its save record");
  desktop::SaveContext save = std::move(*left.save);
  // 4. The place asked for, by its words or by its values.
  if (request.kind == PlaceRequest::kWords) {
    go_by_words(session, {request.values[0], request.values[1], request.values[2]}, save);
  } else if (request.kind != PlaceRequest::kNone) {
    // The values name the place itself; no area number comes with them.
    PlaceRecord place;
    place.kind = PlaceRecord::kNoArea;
    for (std::size_t i = 0; i < 6; ++i) place.place[i] = static_cast<std::int16_t>(request.values[i]);
    prepare_place(session, place, save);
  }
  // 5. The next area, whose field UI takes the cursors back.
  SetupResult next = enter_area(session, std::move(save), std::move(left.events), 1, true);
  if (next && lists)
    if (auto* entered = dynamic_cast<AreaRecord*>(next->get()); entered && entered->scene().field_ui)
      entered->scene().field_ui->restore_lists(*lists);
  return next;
}

}  // namespace tovel
