#pragma once
// Runs a volume's events through the event machine frame by frame against a recording
// host whose queries answer what the test scripted, and prints each frame: the host's
// lines, `phase`, the event words that changed and a hash of the machine's state. The VM
// tests, the fuzz target, the soak and the benchmark all drive it.
#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tovel/event/host.h"
#include "tovel/event/script.h"
#include "tovel/event/vm/step.h"

namespace tovel::event::test {

inline constexpr std::uint64_t kEnded = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kDone = std::uint64_t{1} << 62;

// The recording host with scripted query answers. Each queue is read one answer per call;
// an empty queue gives the standing answer beside it. With `record_queries` each query
// also records a line "? name args".
class ScriptedHost : public RecordingHost {
 public:
  explicit ScriptedHost(SaveData save) : RecordingHost(std::move(save)) {}

  bool record_queries = false;
  std::uint64_t calls = 0;  // queries and commands answered, for the fuzz target's budget

  std::deque<std::int32_t> checks;  // message_check
  std::int32_t check_answer = 1;
  // message_check answers 0 in the frames before this one (the driver keeps `frame`).
  std::uint64_t answer_frame = 0;
  std::uint64_t frame = 0;
  std::deque<std::optional<std::int32_t>> menus;  // field_menu
  std::optional<std::int32_t> menu;
  std::array<std::int32_t, 7> busy_calls{};  // busy answers true this many calls per task
  std::int32_t desktop_menu_calls = 0;
  PartyAnswer members{};
  std::int32_t rate = 0;
  bool over = false, held = false;
  TeachInput input{1, 1, 1};
  std::int32_t camera_kind = 0;  // camera_type
  std::map<std::int16_t, StoryAreaEntry> story_areas;
  std::optional<MarkerPlace> marker_answer;
  std::uint32_t distance = kFarthest;
  bool spc = false, entry = false, boss_there = false, no_active = true, none_entered = true, pad = false;
  bool alive = true, enemy = false;
  std::deque<bool> maps;  // show_map: true once closed
  std::deque<bool> entries_done;  // name_entry_step
  std::deque<bool> colours;  // hodrin_colour
  std::uint32_t reloads = 0;
  bool spc_item = false;  // add_spc_item: the host takes the item itself

  std::int32_t message_check();
  std::optional<std::int32_t> field_menu();
  bool busy(HostTask t);
  bool desktop_menu();
  PartyAnswer party();
  std::int32_t frame_rate();
  bool game_over();
  bool time_held();
  TeachInput teach_input();
  std::int32_t camera_type();
  std::optional<StoryAreaEntry> story_area(i16 code);
  std::optional<MarkerPlace> marker(i16 m);
  std::uint32_t player_distance(const std::array<std::uint32_t, 3>& at);
  bool spc_present(i16 code);
  bool entry_present(i16 list, i16 type, i16 code);
  bool boss(i16 code);
  bool no_active_object();
  bool no_entries();
  bool pad_pushed(std::uint32_t mask);
  bool target_alive(std::uint32_t target, std::uint32_t mask, i16 code);
  bool enemy_pp(i16 type, i16 code);
  bool show_map();
  bool name_entry_step();
  bool hodrin_colour(i16 code);
  Place place();
  std::int32_t game_status();
  template <class Work>
  void reload_file_list(Work&) {
    ++reloads;
    add("reload_file_list");
  }
  void pause_block(bool on);
  bool add_spc_item(i16 member, i16 kind, i16 id, i16 count);
  // A line with the number of filled slots of the table handed over.
  template <class Positions>
  void set_positions(const Positions& table) {
    std::size_t filled = 0;
    for (const auto& p : table) filled += p.posnum >= 0 ? 1 : 0;
    add(fmt::format("set_positions {}", filled));
  }
  void moggle_mail();
  // With the later-volume flag, which the recording host's line leaves out.
  void fade(i16 count, i16 alpha, bool more, bool later);
  void play_pass_done();
  // Commands the recording host leaves to their defaults; the tests read them as lines.
  void remove_trap();
  void remove_trap_done();
  void player_skill_step();
  void staff_roll_sleep();
  void staff_roll_done();
  void bgm_control();
  void desktop_menu_open();
  void item_get_menu_end();

  // A line of the test's own (a query's answer, a no-report call).
  void add(std::string line);
};

// Records in code: a condition, setting or instruction from its keyword-free numbers.
ScriptCondition cond(std::uint16_t kind, std::initializer_list<std::int32_t> words);
ScriptSetting setting(std::uint16_t id, std::initializer_list<std::int32_t> words);
ScriptInstruction ins(std::uint16_t type, std::initializer_list<std::int32_t> words = {});
ScriptBlock block(std::vector<ScriptInstruction> instructions, std::vector<ScriptCondition> conditions = {},
                  std::vector<ScriptSetting> settings = {});
ScriptEvent event(std::uint16_t number, std::vector<ScriptBlock> blocks, std::vector<ScriptCondition> conditions = {});

class VmDriver {
 public:
  VmDriver(std::vector<ScriptEvent> events, std::uint8_t volume, SaveData save = SaveData::zeroed());

  ScriptedHost host;
  EventVm vm;

  // One frame; answers its report.
  std::string step();
  // n frames; answers their reports, one after another.
  std::string run(int frames);
  // The host lines recorded since the last call.
  std::vector<std::string> take_lines();
  // Drops the recorded lines, for a long run that reads none of them.
  void forget_lines() {
    host.lines.clear();
    seen_ = 0;
  }
  // A hash of the save image and everything the machine keeps.
  std::uint64_t state_hash() const;
  std::uint64_t word(std::uint32_t n) const { return state::event_word(host.save, n); }

 private:
  std::vector<std::uint8_t> before_;
  std::size_t seen_ = 0;
};

}  // namespace tovel::event::test
