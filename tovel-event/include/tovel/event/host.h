#pragma once
// The event host: everything the event machine acts through. The machine is built once
// per host as a template over it, so each call is direct. EventHost gives every
// operation a default body; a host derives from it and defines, under the same name,
// what its scene supports. A default reports once per thread and operation that the host
// lacks it ("event host: `pc` is not ported by this host (the default ran)"), then does
// nothing or answers the value under which the scripts go on as if the host had nothing
// to report: waits end at once and presence tests find nothing (a talk target excepted).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "tovel/data/savedata.h"
#include "tovel/event/host_records.h"
#include "tovel/event/state.h"

namespace tovel::event {

// Logs the not-ported line for `name` the first time this thread reports it, at warn
// level under tovel_event::host; a name counts as reported even when the filter hides
// the line. `name` must outlive the thread (an operation's name is a literal).
void report_not_ported(std::string_view name);

// The party: three member slots (a character id, or -1 for an empty slot) and how many
// are filled.
struct PartyAnswer {
  std::array<std::int32_t, 3> slots{-1, -1, -1};
  std::int32_t count = 0;
  bool operator==(const PartyAnswer&) const = default;
};
// The slot (0 to 2) that holds the character, the first one checked first; -1 for none.
std::int32_t party_slot(const PartyAnswer& party, std::uint16_t character);

// A marker's place in the loaded area (coordinates and direction as console floats).
struct MarkerPlace {
  std::uint16_t floor = 0, block = 0;
  std::uint32_t x = 0, y = 0, z = 0, direction = 0;
  bool operator==(const MarkerPlace&) const = default;
};

// Which of the three teaching lessons has had its input (1 given).
using TeachInput = std::array<std::uint8_t, 3>;

inline constexpr std::uint32_t kFarthest = 0x7F7FFFFF;  // the largest finite float

// Where the player is: area kind (0 town, 1 field, 2 dungeon), the server of its gate,
// then town, field, dungeon, floor and block.
struct Place {
  std::int32_t kind = 0, server = 0, town = 0, field = 0, dungeon = 0, floor = 0, block = 0;
  bool operator==(const Place&) const = default;
};

class EventHost {
 public:
  // --- Commands ---
  void info_lines(std::span<const std::string>) { report_not_ported("info_lines"); }
  void change_area(std::int32_t, std::int32_t) { report_not_ported("change_area"); }
  void battle_ready() { report_not_ported("battle_ready"); }
  void change_scene(i16, i16, i16, i16, i16, i16) { report_not_ported("change_scene"); }
  void load_overlay(OverlayId) { report_not_ported("load_overlay"); }
  void message_open(const MessageRequest&) { report_not_ported("message_open"); }
  void party_remove(i16) { report_not_ported("party_remove"); }
  bool hodrin_colour(i16) { return report_not_ported("hodrin_colour"), false; }
  void sound_effect(std::int32_t) { report_not_ported("sound_effect"); }
  void item_get_menu(i16, i16, i16, i16) { report_not_ported("item_get_menu"); }
  void message_close() { report_not_ported("message_close"); }
  void target_forbid(bool) { report_not_ported("target_forbid"); }
  void change_request(std::int32_t, std::int32_t) { report_not_ported("change_request"); }
  void name_entry_end() { report_not_ported("name_entry_end"); }
  void play_pass_done() { report_not_ported("play_pass_done"); }
  void set_frame_rate(i16) { report_not_ported("set_frame_rate"); }
  void clear_gate_murk() { report_not_ported("clear_gate_murk"); }
  void condition_effect(bool) { report_not_ported("condition_effect"); }
  void name_entry_start() { report_not_ported("name_entry_start"); }
  void desktop_message_done() { report_not_ported("desktop_message_done"); }
  void pc(const PcCommand&) { report_not_ported("pc"); }
  void end(HostTask) { report_not_ported("end"); }
  void npc(const NpcCommand&) { report_not_ported("npc"); }
  // Picks the story area and answers its first word's presence (1 when it is a keyword).
  std::uint32_t area(i16) { return report_not_ported("area"), 0; }
  // `later` is set in every volume after the first.
  void fade(i16, i16, bool /*more*/, bool /*later*/) { report_not_ported("fade"); }
  void hold(const HoldTarget&) { report_not_ported("hold"); }
  void room(i16, i16) { report_not_ported("room"); }
  void begin(HostTask) { report_not_ported("begin"); }
  void noise(std::int32_t) { report_not_ported("noise"); }
  void sound(i16, i16, i16, i16) { report_not_ported("sound"); }
  void trans(i16, i16, bool) { report_not_ported("trans"); }
  void affect(i16, i16, i16, bool) { report_not_ported("affect"); }
  void camera(const CameraCommand&) { report_not_ported("camera"); }
  void map_on() { report_not_ported("map_on"); }
  void remove(i16, i16) { report_not_ported("remove"); }
  void stream(i16) { report_not_ported("stream"); }
  void gimmick(const GimmickCommand&) { report_not_ported("gimmick"); }
  void announce(const DesktopTarget&) { report_not_ported("announce"); }
  void menu_ban(bool) { report_not_ported("menu_ban"); }
  void enemy_put(i16, const EnemyPlace&) { report_not_ported("enemy_put"); }
  void open_menu(i16) { report_not_ported("open_menu"); }
  void party_add(i16) { report_not_ported("party_add"); }
  void prev_room() { report_not_ported("prev_room"); }

  // --- Queries, and what only the game's hosts do ---
  bool entry_present(i16 /*list*/, i16 /*type*/, i16 /*code*/) { return report_not_ported("entry_present"), false; }
  bool boss(i16) { return report_not_ported("boss"), false; }
  bool no_active_object() { return report_not_ported("no_active_object"), true; }
  bool no_entries() { return report_not_ported("no_entries"), true; }
  // The open field menu's number.
  std::optional<std::int32_t> field_menu() { return report_not_ported("field_menu"), std::nullopt; }
  bool pad_pushed(std::uint32_t /*mask*/) { return report_not_ported("pad_pushed"), false; }
  std::optional<MarkerPlace> marker(i16) { return report_not_ported("marker"), std::nullopt; }
  // The player's distance to a point (x, y, z), as a console float.
  std::uint32_t player_distance(const std::array<std::uint32_t, 3>&) {
    return report_not_ported("player_distance"), kFarthest;
  }
  // True when the host gave the item itself; otherwise the machine adds it to the image.
  bool add_spc_item(i16 /*member*/, i16 /*kind*/, i16 /*id*/, i16 /*count*/) {
    return report_not_ported("add_spc_item"), false;
  }
  bool busy(HostTask) { return report_not_ported("busy"), false; }
  // True once the map screen has closed.
  bool show_map() { return report_not_ported("show_map"), true; }
  // True once the name entry has finished.
  bool name_entry_step() { return report_not_ported("name_entry_step"), true; }
  std::int32_t camera_type() { return report_not_ported("camera_type"), 0; }
  TeachInput teach_input() { return report_not_ported("teach_input"), TeachInput{1, 1, 1}; }
  void remove_trap() { report_not_ported("remove_trap"); }
  void remove_trap_done() { report_not_ported("remove_trap_done"); }
  void player_skill_step() { report_not_ported("player_skill_step"); }
  void moggle_mail() { report_not_ported("moggle_mail"); }
  // 0 while the open message waits, else its answer.
  std::int32_t message_check() { return report_not_ported("message_check"), 1; }
  // True while the desktop menu is open.
  bool desktop_menu() { return report_not_ported("desktop_menu"), false; }
  void desktop_menu_open() { report_not_ported("desktop_menu_open"); }
  void staff_roll_sleep() { report_not_ported("staff_roll_sleep"); }
  void staff_roll_done() { report_not_ported("staff_roll_done"); }
  void bgm_control() { report_not_ported("bgm_control"); }
  // With a nonzero answer the machine's step skips its per-member counting.
  std::int32_t frame_rate() { return report_not_ported("frame_rate"), 0; }
  bool game_over() { return report_not_ported("game_over"), false; }
  std::optional<StoryAreaEntry> story_area(i16) { return report_not_ported("story_area"), std::nullopt; }
  bool spc_present(i16) { return report_not_ported("spc_present"), false; }
  bool target_alive(std::uint32_t /*target*/, std::uint32_t /*type_mask*/, i16 /*code*/) {
    return report_not_ported("target_alive"), true;
  }
  bool enemy_pp(i16 /*type*/, i16 /*enemy*/) { return report_not_ported("enemy_pp"), false; }
  PartyAnswer party() { return report_not_ported("party"), PartyAnswer{}; }
  Place place() { return report_not_ported("place"), Place{}; }
  std::int32_t game_status() { return report_not_ported("game_status"), 0; }
  void item_get_menu_end() { report_not_ported("item_get_menu_end"); }

  // --- Calls that are no loss to a host without them: nothing is reported ---
  // True while the host wants no companion time counted.
  bool time_held() { return false; }
  // After a stream has ended, with the machine's work state.
  template <class Work>
  void reload_file_list(Work&) {}
  // After a position was set, with the machine's position table.
  template <class Positions>
  void set_positions(const Positions&) {}
  void pause_block(bool) {}

 protected:
  EventHost() = default;
  ~EventHost() = default;
};

// The host of the event library itself: no scene behind it, every command one line of
// text, every query its default. A run over a copy of a fresh image shows in order what
// the scripts asked the game to do.
class RecordingHost : public EventHost {
 public:
  explicit RecordingHost(SaveData save) : save(std::move(save)) {}

  std::vector<std::string> lines;
  SaveData save;
  // Set by whoever drives the run before each pass; the host only carries it.
  std::uint32_t phase = 0;
  // Each line also goes to standard error as it is recorded.
  bool echo = false;
  // What the host answers for the player's place and the game's status.
  Place where{};
  std::int32_t status = 5;

  Place place() const { return where; }
  std::int32_t game_status() const { return status; }

  void info_lines(std::span<const std::string> text) { record(fmt::format("info_lines {}", text.size())); }
  void change_area(std::int32_t a, std::int32_t b) { record(fmt::format("change_area {} {}", a, b)); }
  void battle_ready() { record("battle_ready"); }
  void change_scene(i16 a, i16 b, i16 c, i16 d, i16 e, i16 f) {
    record(fmt::format("change_scene {} {} {} {} {} {}", a, b, c, d, e, f));
  }
  void load_overlay(OverlayId id) { record(fmt::format("load_overlay {}", id)); }
  void message_open(const MessageRequest& r) {
    record(fmt::format("message_open event={} msg={} {} {}", r.event, r.msg, r.kind, r.place));
  }
  void party_remove(i16 pc) { record(fmt::format("party_remove {}", pc)); }
  bool hodrin_colour(i16 code) { return record(fmt::format("hodrin_colour {}", code)), false; }
  void sound_effect(std::int32_t id) { record(fmt::format("sound_effect {}", id)); }
  void item_get_menu(i16 a, i16 b, i16 c, i16 d) { record(fmt::format("item_get_menu {} {} {} {}", a, b, c, d)); }
  void message_close() { record("message_close"); }
  void target_forbid(bool on) { record(fmt::format("target_forbid {}", on)); }
  void change_request(std::int32_t a, std::int32_t b) { record(fmt::format("change_request {} {}", a, b)); }
  void name_entry_end() { record("name_entry_end"); }
  void play_pass_done() { record("play_pass_done"); }
  void set_frame_rate(i16 rate) { record(fmt::format("set_frame_rate {}", rate)); }
  void clear_gate_murk() { record("clear_gate_murk"); }
  void condition_effect(bool on) { record(fmt::format("condition_effect {}", on)); }
  void name_entry_start() { record("name_entry_start"); }
  void desktop_message_done() { record("desktop_message_done"); }
  void pc(const PcCommand& c) { record(fmt::format("pc {}", c)); }
  void end(HostTask t) { record(fmt::format("end {}", t)); }
  void npc(const NpcCommand& c) { record(fmt::format("npc {}", c)); }
  std::uint32_t area(i16 a) { return record(fmt::format("area {}", a)), 0; }
  void fade(i16 a, i16 b, bool more, bool) { record(fmt::format("fade {} {} more={}", a, b, more)); }
  void hold(const HoldTarget& h) { record(fmt::format("hold {}", debug_text(h))); }
  void room(i16 floor, i16 block) { record(fmt::format("room {} {}", floor, block)); }
  void begin(HostTask t) { record(fmt::format("begin {}", t)); }
  void noise(std::int32_t level) { record(fmt::format("noise {}", level)); }
  void sound(i16 a, i16 b, i16 c, i16 d) { record(fmt::format("sound {} {} {} {}", a, b, c, d)); }
  void trans(i16 a, i16 b, bool on) { record(fmt::format("trans {} {} {}", a, b, on)); }
  void affect(i16 a, i16 b, i16 c, bool on) { record(fmt::format("affect {} {} {} {}", a, b, c, on)); }
  void camera(const CameraCommand& c) { record(fmt::format("camera {}", c)); }
  void map_on() { record("map_on"); }
  void remove(i16 a, i16 b) { record(fmt::format("remove {} {}", a, b)); }
  void stream(i16 n) { record(fmt::format("stream {}", n)); }
  void gimmick(const GimmickCommand& c) { record(fmt::format("gimmick {}", c)); }
  void announce(const DesktopTarget& t) { record(fmt::format("announce {}", t)); }
  void menu_ban(bool on) { record(fmt::format("menu_ban {}", on)); }
  void enemy_put(i16 enemy, const EnemyPlace& at) { record(fmt::format("enemy_put {} {}", enemy, debug_text(at))); }
  void open_menu(i16 n) { record(fmt::format("open_menu {}", n)); }
  void party_add(i16 pc) { record(fmt::format("party_add {}", pc)); }
  void prev_room() { record("prev_room"); }

  // The recording host has no story-area index: the lookup is reported as not ported and
  // the area goes in without an entry.
  void add_story_area(i16 code) {
    report_not_ported("story_area");
    state::add_story_area(save, code, std::nullopt);
  }

 private:
  void record(std::string line);
};

}  // namespace tovel::event
