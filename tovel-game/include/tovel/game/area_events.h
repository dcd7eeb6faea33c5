#pragma once
// The area's event scripts in their phases: they wait for the world to load, place their
// characters through the world, run every frame (or are held by the cast) and end when
// they ask to leave. The block runs first in an area frame; its machine is a template
// over the event host, so the scene's own host and a recording one run the same block.
//
//   AreaHostRecord record;
//   run_event_block(scene, host, record);   // once a frame, phase not 5
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tovel/event/vm/step.h"
#include "tovel/event/vm/vm.h"
#include "tovel/event/vm/work.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_scene.h"
#include "tovel/world/area.h"
#include "tovel/world/world.h"

namespace tovel {

// The four bytes the event host gets beside the scene: its output flag (cleared before
// each step) and three pad bits.
struct AreaHostRecord {
  std::uint8_t output = 0;
  std::array<std::uint8_t, 3> bits{};
};

namespace area_events {

// The lesson word of a lesson whose input was given.
inline constexpr std::uint8_t kLessonDone = 7;

// The three host bits from the frame's pad: the analog byte and two button masks, swapped
// between bits 1 and 2 when the world swaps the pad's confirm and cancel.
inline std::array<std::uint8_t, 3> host_bits(const PadFrame& pad, std::uint32_t swap) {
  const std::uint32_t b = pad.held & 0xFFu;
  const std::uint32_t e = pad.pressed;
  const bool p = pad.right_magnitude >= 32;
  if (swap == 0) return {p, (b & 0x0Au) != 0, ((e >> 2) & 1u) != 0};
  return {(b & 0x0Cu) != 0, p, ((e >> 1) & 1u) != 0};
}

// A main-character entry whose first word has bit 15 set is empty; a cast entry whose
// first word is 2 or less (the machine's free -1 among them).
inline bool main_entry_used(const event::EntrySlot& e) { return (static_cast<std::uint16_t>(e.type) & 0x8000u) == 0; }
inline bool cast_entry_used(const event::EntrySlot& e) { return e.type > 2; }

inline world::EventEntryWords words_of(const event::EntrySlot& e) {
  return {static_cast<std::uint16_t>(e.type), static_cast<std::uint16_t>(e.code), static_cast<std::uint16_t>(e.marker),
          static_cast<std::uint16_t>(e.param)};
}

// The 256-byte copy of both entry arrays: the 16 main-character entries, then the 16
// cast entries, four little-endian 16-bit words each.
std::array<std::uint8_t, 256> entry_array_bytes(const event::EventState& state);

// Whether the world already holds the cast entry (an earlier placing named it).
bool world_holds(const world::WorldState& world, const world::EventEntryWords& entry);

// The area's event entries for the place kind seeded into the machine's state: each
// entry the first free of the 16 cast entries, each point a placement with w 1.0.
void seed_entries(event::EventState& state, const world::Placements& entries);

// The placing of step 2: the used main entries (traced "entry_mc"), the cast entries the
// world does not hold yet ("entry"), then the empty cast entries ("entry") on their own.
void place_entries(AreaScene& scene);

}  // namespace area_events

// One frame of the event block (the scene holds a machine and its phase is not 5).
template <class Host>
void run_event_block(AreaScene& scene, Host& host, AreaHostRecord& record) {
  event::EventVm& vm = *scene.events;
  world::WorldState& w = *scene.world;
  event::EventState& st = vm.state;
  world::EventLink& link = w.link.events;

  // 1. Once the world plays from its first step, the cast may hold the scripts.
  if (scene.phase == 3 && w.step_phase == 2 && w.step_count == 0) {
    scene.phase = 4;
    st.phase = 4;
  }
  // 2. The field UI's messages go to its slot while the scripts place their characters.
  if (scene.field_ui) scene.field_ui->set_slot_mode(scene.phase == 2);
  // 3, 4. The world's event word for the scripts; a racing cast holds them this frame,
  //       and what the host asked waits in the host core.
  scene.host.saved_world_word = link.word;
  if (scene.phase == 4 && w.cast_racing()) return;
  // 5, 6. The pad's bits, then the scripts' frame.
  record.bits = area_events::host_bits(scene.host.pad, link.button_swap);
  record.output = 0;
  vm.step(host);
  // 7. The lesson the scripts taught has had its input: the world shows it done.
  if (record.output != 0) {
    link.host.lesson_word = area_events::kLessonDone;
    link.host.lesson_flag = 1;
  }
  // 8. The world takes the counter, the event word the scripts may have changed and the
  //    event words.
  link.counter = vm.frame;
  link.word = scene.host.saved_world_word;
  w.set_event_words(scene.host.event_word_copy);
  // 9. The host's requests follow the frame's, in order.
  for (ModeRequest& r : scene.host.requests) scene.requests.push_back(std::move(r));
  scene.host.requests.clear();
  // 10. A change of scene ends the events at once, in any phase.
  if (scene.host.change_scene.kind >= 0) {
    st.phase = -1;
    scene.phase = 5;
    w.link.leaving = 1;
    return;
  }
  // 11. The phase's own step.
  if (scene.phase == 1) {
    if (w.step_phase != 1 || w.step_count != 1) return;
    record.output = 0;
    vm.restart(host);
    if (w.area) {
      if (const auto entries = w.area->host_record(w.place.kind)) area_events::seed_entries(st, *entries);
    }
    st.phase = 0;
    scene.phase = 2;
    scene.phase_step = 0;
    return;
  }
  if (scene.phase != 2) return;
  if (scene.phase_step == 0) {
    if (st.phase == 1) {
      link.cast_count = event::count_busy_slots(st);
      w.take_entry_arrays(area_events::entry_array_bytes(st));
      st.phase = 2;
      scene.phase_step = 2;
    } else if (st.phase < 0) {
      scene.phase = 5;
    }
    return;
  }
  if (scene.phase_step == 2 && st.phase != 3 && st.phase >= 0) return;
  if (st.phase < 0) {
    scene.phase = 5;
    return;
  }
  area_events::place_entries(scene);
}

// The area's own event host: every script command goes to riv everi, the field UI, the
// host core or a queued request, and writes one line of the area's event trace, with
// " (not done)" where riv everi refused it. What the host does not carry out yet keeps
// the event host's default, which says so once.
class AreaEventHost : public event::EventHost {
 public:
  using i16 = event::i16;
  AreaEventHost(AreaScene& scene, AreaHostRecord& record)
      : scene(scene), record(record), save(scene.world->save_record.save) {}
  AreaScene& scene;
  AreaHostRecord& record;
  SaveData& save;

  void info_lines(std::span<const std::string> lines);
  void change_area(std::int32_t area, std::int32_t town);
  void battle_ready();
  void change_scene(i16 area, i16 town, i16 field, i16 dungeon, i16 floor, i16 block);
  void load_overlay(event::OverlayId id);
  void message_open(const event::MessageRequest& request);
  void party_remove(i16 pc);
  void sound_effect(std::int32_t id);
  void item_get_menu(i16 pc, i16 category, i16 id, i16 num);
  void message_close();
  void target_forbid(bool on);
  void change_request(std::int32_t num, std::int32_t sf);
  void play_pass_done();
  void set_frame_rate(i16 rate);
  void clear_gate_murk();
  void condition_effect(bool on);
  void pc(const event::PcCommand& command);
  void npc(const event::NpcCommand& command);
  std::uint32_t area(i16 code);
  void fade(i16 count, i16 alpha, bool more, bool reset);
  void hold(const event::HoldTarget& target);
  void room(i16 floor, i16 block);
  void begin(event::HostTask task);
  void end(event::HostTask task);
  void noise(std::int32_t level);
  void sound(i16 cmd, i16 p0, i16 p1, i16 p2);
  void trans(i16 ty, i16 code, bool on);
  void camera(const event::CameraCommand& command);
  void map_on();
  void remove(i16 ty, i16 code);
  void gimmick(const event::GimmickCommand& command);
  void announce(const event::DesktopTarget& target);
  void menu_ban(bool on);
  void enemy_put(i16 enemy, const event::EnemyPlace& at);
  void open_menu(i16 num);
  void party_add(i16 pc);
  void remove_trap();
  void item_get_menu_end();
  void remove_trap_done();
  void reload_file_list(event::EventState& state);
  void set_positions(const std::array<event::PositionSlot, event::kListSlots>& positions);
  bool show_map();
  void stream(i16 num);
  bool hodrin_colour(i16 code);
  std::int32_t message_check();
  bool busy(event::HostTask task);
  std::int32_t game_status() const { return 5; }

  // The queries of the conditions and waits (event_queries.cpp); none writes a line.
  event::Place place() const;
  event::PartyAnswer party() const;
  bool game_over() const;
  std::int32_t frame_rate() const { return 2; }
  std::optional<std::int32_t> field_menu() const;
  bool pad_pushed(std::uint32_t mask) const;
  std::optional<event::MarkerPlace> marker(i16 n);
  std::uint32_t player_distance(const std::array<std::uint32_t, 3>& point) const;
  bool target_alive(std::uint32_t target, std::uint32_t type_mask, i16 code);
  std::optional<event::StoryAreaEntry> story_area(i16 code) const;
  bool boss(i16 code) const;
  // The frame's three host bits; the third lesson's input, once reported, raises the
  // output flag that marks the lesson done.
  event::TeachInput teach_input();
  void pause_block(bool on) { scene.host.game_over_started = on ? 1 : 0; }

 private:
  void trace(std::string text) { scene.host.push_trace(std::move(text)); }
  bool busy_stream();
  bool busy_colour();
};

namespace area_events {
// The fade command over the four fade slots of the host core.
void fade_slots(HostCore& core, std::uint16_t count, std::uint16_t alpha, bool more, bool reset);
// The one request (or none) of the `sound` command.
std::optional<ModeRequest> sound_request(std::int16_t cmd, std::int16_t p0, std::int16_t p1, std::int16_t p2);
// The area's markers: named dummies of its scene file, named by the volume's marker
// table.
const world::MarkerLookup& area_markers();
// The angle of the first of the scripts' positions at the point (x, y and z compared
// as bit patterns); none when no position stands there.
std::optional<std::uint32_t> position_angle(const std::array<world::EventPlacement, 16>& positions,
                                            const std::array<std::uint32_t, 4>& at);
// A field UI party slot's display id: character 0 shows as 18 until byte 26481 is set.
std::int32_t party_display_id(const SaveData& save, std::int16_t pc);
}  // namespace area_events

// The block with the area's own host.
void run_area_events(AreaScene& scene);

}  // namespace tovel
