// Every slot of the area, cast and effect interfaces, in slot order, answered by an
// implementation that gives no body of its own.
#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "tovel/world/area.h"
#include "tovel/world/cast.h"
#include "tovel/world/fx.h"
#include "tovel/world/hosts.h"
#include "world_fakes.h"

namespace tovel::world {
namespace {

// The world answers these itself; only their slot numbers are fixed here.
static_assert(static_cast<int>(TalkHostSlot::Count) == 4);
static_assert(static_cast<int>(CameraServiceSlot::Count) == 4);

using testing::BareArea;
using testing::FixedRoomCheck;

// One row of a slot table. Target is the interface type, not the implementing class, so every
// check calls through the interface and reaches whatever body the implementation inherits.
template <class Slot, class Target>
struct SlotCase {
  Slot slot;
  const char* name;
  // A std::function rather than a plain function pointer, because some area checks capture the
  // fixture by reference.
  std::function<void(Target&)> check;
};

// Runs the rows in order against one shared target. The row count and the index check together
// prove full coverage: with 17 rows for 17 slots and row i holding slot i, no slot can be missing
// or listed twice. State that one check leaves in the target is seen by the later ones.
template <class Slot, class Target, std::size_t N>
void run_slots(const SlotCase<Slot, Target> (&cases)[N], Target& target) {
  static_assert(N == static_cast<std::size_t>(Slot::Count), "one case per slot");
  for (std::size_t i = 0; i < N; ++i) {
    SCOPED_TRACE(cases[i].name);
    // A misplaced row is reported without stopping the loop, so its check and the remaining rows
    // still run.
    EXPECT_EQ(static_cast<std::size_t>(cases[i].slot), i) << "cases are in slot order";
    cases[i].check(target);
  }
}

// Holds the arguments that the area calls need, so that checks can look at them again after the
// call. The order of the members matters: place is built from save, and members are initialised in
// the order they are declared.
struct AreaFixture {
  SaveData save = SaveData::zeroed();
  TownState place = TownState::from_save(save);
  battle::Camera camera;
  FixedRoomCheck free_rooms{true};
  // Starts at a number other than zero so that the EnterRoom check would notice the key being
  // cleared as well as replaced.
  std::uint32_t parked_key = 5;
  Mt19937 random;
  // Builds a new context on each call from the same fixture members.
  RoomContext room() { return {place, free_rooms, save, parked_key, random, {}}; }
};

// One BareArea, a town by default, goes through the whole table. Some rows leave marks on it:
// BaseEdit sets flags to 1 and NoteEntryXy sets focus_y to 2. A new row must therefore not count
// on an untouched base record.
TEST(Interfaces, AreaSlotsAnswerTheirDefaults) {
  // Pins the size of the interface. A new slot stops the build here, and again in run_slots until
  // the table has a row for it.
  static_assert(static_cast<int>(AreaSlot::Count) == 31);
  AreaFixture fx;
  using Case = SlotCase<AreaSlot, Area>;
  const Case kCases[] = {
      {AreaSlot::TypeId, "type_id", [](Area& a) { EXPECT_EQ(a.type_id(), AreaType::Town); }},
      {AreaSlot::Base, "base", [](Area& a) { EXPECT_EQ(&a.base(), &a.base_edit()); }},
      {AreaSlot::BaseEdit, "base_edit", [](Area& a) { a.base_edit().flags = 1; EXPECT_EQ(a.base().flags, 1u); }},
      {AreaSlot::EntryPlace, "entry_place", [&](Area& a) { EXPECT_EQ(a.entry_place({fx.place}), EntryPlace{}); }},
      {AreaSlot::NoteEntryXy, "note_entry_xy", [](Area& a) { a.note_entry_xy(1, 2); EXPECT_EQ(a.base().focus_y, 2u); }},
      {AreaSlot::PlaceCode, "place_code", [](Area& a) { EXPECT_EQ(a.place_code(), std::nullopt); }},
      {AreaSlot::Save, "save", [](Area& a) { WorldSaveRecord r; a.save(r); EXPECT_EQ(r, WorldSaveRecord{}); }},
      {AreaSlot::Update, "update", [&](Area& a) {
         AreaFrame frame{fx.camera, fx.save, {}, fx.random};
         a.update(frame);
         // The default update must not queue anything for the caller to handle.
         EXPECT_TRUE(frame.events.empty());
       }},
      {AreaSlot::SceneFile, "scene_file", [](Area& a) { EXPECT_EQ(a.scene_file(), nullptr); }},
      {AreaSlot::OwnPosition, "own_position", [](Area& a) { EXPECT_EQ(a.own_position(), std::nullopt); }},
      {AreaSlot::RequestValue, "request_value", [](Area& a) { EXPECT_EQ(a.request_value({}), -1); }},
      {AreaSlot::CombatRequest, "combat_request", [&](Area& a) {
         auto room = fx.room();
         EXPECT_EQ(a.combat_request(room), std::nullopt);
       }},
      {AreaSlot::TownRequest, "town_request", [&](Area& a) {
         // Both values of the flag are tried, so a default that declined only one kind of request
         // would fail.
         EXPECT_EQ(a.town_request(true, fx.place, 3), std::nullopt);
         EXPECT_EQ(a.town_request(false, fx.place, 3), std::nullopt);
       }},
      {AreaSlot::EnterRoom, "enter_room", [&](Area& a) {
         auto room = fx.room();
         EXPECT_FALSE(a.enter_room(1, 2, room));
         // Returning false is not enough: the refusal must also have no side effects. The room
         // check is never consulted and the parked key keeps its starting 5.
         EXPECT_EQ(fx.free_rooms.asked, 0);
         EXPECT_EQ(fx.parked_key, 5u);
       }},
      {AreaSlot::ShowMap, "show_map", [&](Area& a) {
         auto room = fx.room();
         // The default here is to accept, the opposite of EnterRoom's refusal.
         EXPECT_TRUE(a.show_map(0, room));
       }},
      {AreaSlot::RoomGimmick, "room_gimmick", [](Area& a) { a.room_gimmick(1, 2); }},
      {AreaSlot::RoomEvent, "room_event", [](Area& a) { a.room_event(1, 2); }},
      {AreaSlot::RoomReset, "room_reset", [](Area& a) { a.room_reset(); }},
      {AreaSlot::CombatPoint, "combat_point", [](Area& a) { EXPECT_EQ(a.combat_point(), std::nullopt); }},
      {AreaSlot::CombatGrid, "combat_grid", [](Area& a) {
         // Starts with one byte in it, so the empty result shows that the call clears the caller's
         // grid. With an empty vector, a body that did nothing would pass too.
         std::vector<std::uint8_t> grid{1};
         a.combat_grid(grid);
         EXPECT_TRUE(grid.empty());
       }},
      {AreaSlot::RoomBounds, "room_bounds", [](Area& a) { EXPECT_EQ(a.room_bounds(3), std::nullopt); }},
      {AreaSlot::EncounterLayout, "encounter_layout", [](Area& a) {
         // The default layout is not all zeros: setup is null, but second is -1, so a zero there
         // would fail.
         const EncounterLayout layout = a.encounter_layout({});
         EXPECT_EQ(layout.setup, nullptr);
         EXPECT_EQ(layout.second, -1);
       }},
      {AreaSlot::IsDungeon, "is_dungeon", [](Area& a) { EXPECT_FALSE(a.is_dungeon()); }},
      {AreaSlot::RestoreFloor, "restore_floor", [](Area& a) {
         // A null floor with a deleter that does nothing. A shared_ptr calls its deleter even when
         // the pointer it was given is null, and this form works with FloorState merely declared.
         auto floor = std::shared_ptr<FloorState>(static_cast<FloorState*>(nullptr), [](FloorState*) {});
         a.restore_floor(std::move(floor), nullptr);
       }},
      {AreaSlot::BossNotice, "boss_notice", [](Area& a) { a.boss_notice({}); }},
      {AreaSlot::BossArena, "boss_arena", [](Area& a) {
         // The raw mode and present() are both read, so the two ways of asking cannot drift apart.
         EXPECT_EQ(a.boss_arena().mode, BossArena::kNone);
         EXPECT_FALSE(a.boss_arena().present());
       }},
      {AreaSlot::BossPoint, "boss_point", [](Area& a) { EXPECT_EQ(a.boss_point(), std::nullopt); }},
      {AreaSlot::Park, "park", [](Area&) {
         // The area parks itself, so this slot gets areas of its own.
         const int before = BareArea::alive();
         // The count taken above already includes the area shared by the table, so the final check
         // compares with that count and not with zero. This row adds three areas: the one parked
         // here and two floors. Entry 1 between the floors is left unset, so a gap is covered as
         // well.
         auto area = std::make_unique<BareArea>();
         ParkedFloors floors;
         floors.floors[0] = std::make_unique<BareArea>(AreaType::Dungeon);
         floors.floors[2] = std::make_unique<BareArea>(AreaType::Dungeon);
         // Taken before the move, since area gives up its ownership in the call. The parked area
         // is expected to be gone when park returns, so self must not be used after it.
         Area& self = *area;
         const KeptArea kept = self.park(std::move(area), std::move(floors));
         // The default keeps nothing. An empty answer alone could hide a leak, so the living count
         // must also fall back by all three.
         EXPECT_TRUE(std::holds_alternative<std::monostate>(kept));
         EXPECT_EQ(BareArea::alive(), before);
       }},
      {AreaSlot::LoadMap, "load_map", [](Area& a) { EXPECT_TRUE(a.load_map({nullptr, Volume{}}).has_value()); }},
      {AreaSlot::DrawMap, "draw_map", [](Area& a) {
         MapFrame frame{Volume{}};
         EXPECT_EQ(a.draw_map(frame), 0u);
       }},
      {AreaSlot::HostRecord, "host_record", [](Area& a) { EXPECT_EQ(a.host_record(1), std::nullopt); }},
  };
  BareArea area;
  // run_slots deduces Target from the table and from this argument. Passing the BareArea directly
  // would give two different types and fail to compile.
  Area& as_area = area;
  run_slots(kCases, as_area);
}

// Ignores the light itself and counts the calls, which is enough to show that a cast offered none.
class CountingLights final : public LightSink {
 public:
  void add(const light::Light&) override { ++added; }
  int added = 0;
};

// Uses the shared NoCast instead of a new object, so the checks must not rely on a fresh one. Null
// is passed for the pointer arguments, which the empty bodies have to accept.
TEST(Interfaces, NoCastAnswersEverySlotEmpty) {
  static_assert(static_cast<int>(CastSlot::Count) == 17);
  using Case = SlotCase<CastSlot, Cast>;
  const Case kCases[] = {
      {CastSlot::TypeId, "type_id", [](Cast& c) { EXPECT_EQ(c.type_id(), CastType::None); }},
      {CastSlot::Npcs, "npcs", [](Cast& c) { EXPECT_EQ(std::as_const(c).npcs(), nullptr); }},
      {CastSlot::NpcsEdit, "npcs_edit", [](Cast& c) { EXPECT_EQ(c.npcs_edit(), nullptr); }},
      {CastSlot::Find, "find", [](Cast& c) {
         // Three kinds of reference, so the empty answer cannot depend on the tag. The tag -2 and
         // found() must agree that there is nobody.
         for (const CharRef ref : {CharRef::npc(1), CharRef::object(16), CharRef::member(0)}) {
           const FoundChara found = c.find({nullptr, ref});
           EXPECT_EQ(found.tag, -2);
           EXPECT_FALSE(found.found());
         }
       }},
      {CastSlot::TalkTargets, "talk_targets", [](Cast& c) {
         TalkTargets targets;
         c.talk_targets(targets);
         EXPECT_TRUE(targets.list.empty());
       }},
      {CastSlot::OnEntry, "on_entry", [](Cast& c) { c.on_entry(nullptr); }},
      {CastSlot::Update, "update", [](Cast& c) {
         CastUpdate frame;
         c.update(frame);
       }},
      {CastSlot::EffectBodies, "effect_bodies", [](Cast& c) {
         CountingLights lights;
         c.effect_bodies(lights);
         EXPECT_EQ(lights.added, 0);
       }},
      {CastSlot::FocusPoint, "focus_point", [](Cast& c) { EXPECT_EQ(c.focus_point(), std::nullopt); }},
      {CastSlot::Draw, "draw", [](Cast& c) {
         CastDraw draw;
         c.draw(draw);
       }},
      {CastSlot::AddPartyMember, "add_party_member", [](Cast& c) { EXPECT_FALSE(c.add_party_member(nullptr, 3)); }},
      {CastSlot::ActorCommand, "actor_command", [](Cast& c) { c.actor_command(nullptr, CharRef::npc(2), 11, 0); }},
      {CastSlot::HostCommand, "host_command", [](Cast& c) { EXPECT_FALSE(c.host_command(nullptr, 1)); }},
      {CastSlot::ScriptSignal, "script_signal", [](Cast& c) { EXPECT_EQ(c.script_signal(nullptr, 0x0001000200030004ull), 0); }},
      {CastSlot::IsRacing, "is_racing", [](Cast& c) { EXPECT_FALSE(c.is_racing()); }},
      {CastSlot::NpcIds, "npc_ids", [](Cast& c) {
         const NpcIds ids = c.npc_ids(CharRef::npc(1), CharRef::ride());
         EXPECT_TRUE(ids.ids.empty());
         EXPECT_EQ(ids.marker, -1);
         EXPECT_FALSE(ids.moggle.has_value());
       }},
      {CastSlot::DisplayList, "display_list", [](Cast& c) {
         FlagMarkers markers;
         // Entry 1 is marked and entry 0 left alone, so the check catches a default that clears
         // the list as well as one that fills it.
         markers.slots[1].present = 7;
         c.display_list(markers);
         EXPECT_EQ(markers.slots[0].present, 0);
         EXPECT_EQ(markers.slots[1].present, 7);
       }},
  };
  run_slots(kCases, static_cast<Cast&>(NoCast::shared()));
}

TEST(Interfaces, EmptyWorldFxDoesNothing) {
  static_assert(static_cast<int>(FxSlot::Count) == 16);
  using Case = SlotCase<FxSlot, WorldFx>;
  const Case kCases[] = {
      {FxSlot::EffectHost, "effect_host", [](WorldFx& f) {
         // The pointer form of the cast gives null for any other view, which shows up as a failed
         // expectation, where the reference form would throw.
         EXPECT_NE(dynamic_cast<EmptyEffectView*>(&f.effect_host()), nullptr);
       }},
      {FxSlot::SetFog, "set_fog", [](WorldFx& f) { f.set_fog({.flag = 1}); }},
      {FxSlot::DrawEffectLayer, "draw_effect_layer", [](WorldFx& f) { f.draw_effect_layer({}); }},
      {FxSlot::DrawParticles, "draw_particles", [](WorldFx& f) { f.draw_particles({}); }},
      {FxSlot::SuppressesMountDraw, "suppresses_mount_draw", [](WorldFx& f) { EXPECT_FALSE(f.suppresses_mount_draw()); }},
      {FxSlot::TakeHostRequests, "take_host_requests", [](WorldFx& f) { EXPECT_TRUE(f.take_host_requests().empty()); }},
      {FxSlot::TakeRequestsTwelve, "take_requests_twelve", [](WorldFx& f) { EXPECT_TRUE(f.take_requests_twelve().empty()); }},
      {FxSlot::TakeRequestsFour, "take_requests_four", [](WorldFx& f) { EXPECT_TRUE(f.take_requests_four().empty()); }},
      {FxSlot::TakeRequestsSeven, "take_requests_seven", [](WorldFx& f) { EXPECT_TRUE(f.take_requests_seven().empty()); }},
      {FxSlot::SetPending, "set_pending", [](WorldFx& f) {
         f.set_pending(EffectSetup{.effects = {EffectRequest{.file = "xgsymbol", .object = "EFF_x008"}}});
         // The empty host keeps nothing, so it is never busy.
         EXPECT_FALSE(f.is_busy());
       }},
      {FxSlot::IsBusy, "is_busy", [](WorldFx& f) { EXPECT_FALSE(f.is_busy()); }},
      {FxSlot::TakeResults, "take_results", [](WorldFx& f) { EXPECT_TRUE(f.take_results().empty()); }},
      {FxSlot::StartEffects, "start_effects", [](WorldFx& f) { f.start_effects({}); }},
      {FxSlot::QueueEffectNotes, "queue_effect_notes", [](WorldFx& f) { f.queue_effect_notes({EffectNote{.kind = 2}}); }},
      {FxSlot::SnapshotPart, "snapshot_part", [](WorldFx& f) { EXPECT_EQ(f.snapshot_part().has_value(), false); }},
      {FxSlot::DefaultSetup, "default_setup", [](WorldFx& f) {
         const EffectSetup setup = f.default_setup();
         EXPECT_TRUE(setup.effects.empty());
         EXPECT_TRUE(setup.notes.empty());
       }},
  };
  EmptyWorldFx fx;
  // The cast makes the argument's type match the table's, as deduction needs one Target for both.
  run_slots(kCases, static_cast<WorldFx&>(fx));
}

TEST(Interfaces, EmptyEffectViewDoesNothing) {
  static_assert(static_cast<int>(ViewSlot::Count) == 9);
  using Case = SlotCase<ViewSlot, EffectHostView>;
  const Case kCases[] = {
      {ViewSlot::UpdateEffects, "update_effects", [](EffectHostView& v) {
         // Begins with one request: a size still at 1 shows that the view neither takes requests
         // out nor adds its own.
         std::vector<HostRequest> requests(1);
         v.update_effects(requests);
         EXPECT_EQ(requests.size(), 1u);
       }},
      {ViewSlot::UpdateParticles, "update_particles", [](EffectHostView& v) {
         // Begins empty, so this row only shows that nothing is added.
         std::vector<HostRequest> requests;
         v.update_particles(requests);
         EXPECT_TRUE(requests.empty());
       }},
      {ViewSlot::StartSpell, "start_spell", [](EffectHostView& v) { EXPECT_EQ(v.start_spell({.owner = 3}), SpellAnswer{}); }},
      {ViewSlot::ReleaseOwner, "release_owner", [](EffectHostView& v) { v.release_owner(3); }},
      {ViewSlot::AttachProp, "attach_prop", [](EffectHostView& v) {
         EXPECT_EQ(v.attach_prop({.file = "wand", .node = "OBJ_t0 r hand"}), std::nullopt);
       }},
      {ViewSlot::StaffRoll, "staff_roll", [](EffectHostView& v) { v.staff_roll(); }},
      {ViewSlot::StartBoss, "start_boss", [](EffectHostView& v) {
         std::vector<HostRequest> requests;
         v.start_boss(1, requests);
         EXPECT_TRUE(requests.empty());
       }},
      {ViewSlot::DispatchRequest, "dispatch_request", [](EffectHostView& v) { v.dispatch_request({}); }},
      {ViewSlot::EffectsState, "effects_state", [](EffectHostView& v) { EXPECT_EQ(v.effects_state(), nullptr); }},
  };
  EmptyEffectView view;
  run_slots(kCases, static_cast<EffectHostView&>(view));
}

}  // namespace
}  // namespace tovel::world
