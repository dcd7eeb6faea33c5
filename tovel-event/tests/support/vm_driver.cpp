/*
 * Steps the event machine against a host that gives scripted answers and turns each frame into
 * text. VmDriver::step runs one frame, then prints the host lines added since the last take_lines,
 * the event words that differ from the image kept after the previous step, and the state hash. The
 * host's queries read their answers from queues or plain members that a test sets beforehand, and
 * count in `calls` whether or not they leave a line. The free functions build script records from
 * plain numbers.
 */
#include "vm_driver.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace tovel::event::test {
namespace {

// Takes the front answer off the queue; once it is empty, further calls get `standing`, so a test
// can script the first few answers and let the rest stay the same.
template <class Q, class T>
T next_of(Q& queue, T standing) {
  if (queue.empty()) return standing;
  T v = queue.front();
  queue.pop_front();
  return v;
}

// Each byte is xored in before the multiplication, so the result depends on the order of the bytes
// as well as their values. value() hashes an object's raw memory, where padding would count too,
// so structs go in member by member.
struct Hasher {
  std::uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    for (std::size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 1099511628211ull;
  }
  template <class T>
  void value(const T& v) {
    bytes(&v, sizeof v);
  }
};

// Signed script words wrap into 16 bits: -1 becomes 0xFFFF and -2 becomes 0xFFFE. Numbers past the
// first N are dropped without notice and missing ones stay 0. N must not exceed
// kMaxInstructionWords, the size of the array.
template <std::size_t N>
std::array<std::uint16_t, kMaxInstructionWords> words_of(std::initializer_list<std::int32_t> in) {
  std::array<std::uint16_t, kMaxInstructionWords> out{};
  std::size_t k = 0;
  for (std::int32_t w : in) {
    if (k < N) out[k++] = static_cast<std::uint16_t>(w);
  }
  return out;
}

}  // namespace

void ScriptedHost::add(std::string line) {
  ++calls;
  lines.push_back(std::move(line));
}

// Being a macro, it builds `text` only when queries are recorded, which spares long runs the
// formatting. add() counts the call itself, so the other branch has to count it here; `calls` then
// comes out the same in both modes.
#define TOVEL_QUERY(text)   \
  do {                      \
    if (record_queries) {   \
      add(text);            \
    } else {                \
      ++calls;              \
    }                       \
  } while (0)

std::int32_t ScriptedHost::message_check() {
  TOVEL_QUERY("? message_check");
  // A check made too early leaves the queue untouched, so the first scripted answer waits for
  // answer_frame.
  if (frame < answer_frame) return 0;
  return next_of(checks, check_answer);
}
std::optional<std::int32_t> ScriptedHost::field_menu() {
  TOVEL_QUERY("? field_menu");
  return next_of(menus, menu);
}
bool ScriptedHost::busy(HostTask t) {
  TOVEL_QUERY(fmt::format("? busy {}", t));
  // Each task has its own countdown: a 2 here answers true, true, then false from there on.
  std::int32_t& left = busy_calls[static_cast<std::size_t>(t)];
  if (left <= 0) return false;
  --left;
  return true;
}
bool ScriptedHost::desktop_menu() {
  TOVEL_QUERY("? desktop_menu");
  if (desktop_menu_calls <= 0) return false;
  --desktop_menu_calls;
  return true;
}
PartyAnswer ScriptedHost::party() {
  TOVEL_QUERY("? party");
  return members;
}
std::int32_t ScriptedHost::frame_rate() {
  TOVEL_QUERY("? frame_rate");
  return rate;
}
bool ScriptedHost::game_over() {
  TOVEL_QUERY("? game_over");
  return over;
}
bool ScriptedHost::time_held() {
  TOVEL_QUERY("? time_held");
  return held;
}
TeachInput ScriptedHost::teach_input() {
  TOVEL_QUERY("? teach_input");
  return input;
}
std::int32_t ScriptedHost::camera_type() {
  TOVEL_QUERY("? camera_type");
  return camera_kind;
}
std::optional<StoryAreaEntry> ScriptedHost::story_area(i16 code) {
  TOVEL_QUERY(fmt::format("? story_area {}", code));
  const auto it = story_areas.find(code);
  return it == story_areas.end() ? std::nullopt : std::optional(it->second);
}
std::optional<MarkerPlace> ScriptedHost::marker(i16 m) {
  TOVEL_QUERY(fmt::format("? marker {}", m));
  return marker_answer;
}
std::uint32_t ScriptedHost::player_distance(const std::array<std::uint32_t, 3>&) {
  TOVEL_QUERY("? player_distance");
  return distance;
}
bool ScriptedHost::spc_present(i16 code) {
  TOVEL_QUERY(fmt::format("? spc_present {}", code));
  return spc;
}
bool ScriptedHost::entry_present(i16 list, i16 type, i16 code) {
  TOVEL_QUERY(fmt::format("? entry_present {} {} {}", list, type, code));
  return entry;
}
bool ScriptedHost::boss(i16 code) {
  TOVEL_QUERY(fmt::format("? boss {}", code));
  return boss_there;
}
bool ScriptedHost::no_active_object() {
  TOVEL_QUERY("? no_active_object");
  return no_active;
}
bool ScriptedHost::no_entries() {
  TOVEL_QUERY("? no_entries");
  return none_entered;
}
bool ScriptedHost::pad_pushed(std::uint32_t mask) {
  TOVEL_QUERY(fmt::format("? pad_pushed {}", mask));
  return pad;
}
bool ScriptedHost::target_alive(std::uint32_t, std::uint32_t, i16) {
  TOVEL_QUERY("? target_alive");
  return alive;
}
bool ScriptedHost::enemy_pp(i16, i16) {
  TOVEL_QUERY("? enemy_pp");
  return enemy;
}
bool ScriptedHost::show_map() {
  TOVEL_QUERY("? show_map");
  return next_of(maps, true);
}
bool ScriptedHost::name_entry_step() {
  TOVEL_QUERY("? name_entry_step");
  return next_of(entries_done, true);
}
bool ScriptedHost::hodrin_colour(i16 code) {
  // Recorded even without record_queries, and without the "? " that marks a query.
  add(fmt::format("hodrin_colour {}", code));
  return next_of(colours, false);
}
Place ScriptedHost::place() {
  TOVEL_QUERY("? place");
  return where;
}
std::int32_t ScriptedHost::game_status() {
  TOVEL_QUERY("? game_status");
  return status;
}
bool ScriptedHost::add_spc_item(i16 member, i16 kind, i16 id, i16 count) {
  TOVEL_QUERY(fmt::format("? add_spc_item {} {} {} {}", member, kind, id, count));
  return spc_item;
}
void ScriptedHost::moggle_mail() { add("moggle_mail"); }
void ScriptedHost::fade(i16 count, i16 alpha, bool more, bool later) {
  add(fmt::format("fade {} {} more={} later={}", count, alpha, more, later));
}
void ScriptedHost::pause_block(bool on) { add(fmt::format("pause_block {}", on)); }
void ScriptedHost::play_pass_done() { add("play_pass_done"); }
void ScriptedHost::remove_trap() { add("remove_trap"); }
void ScriptedHost::remove_trap_done() { add("remove_trap_done"); }
void ScriptedHost::player_skill_step() { add("player_skill_step"); }
void ScriptedHost::staff_roll_sleep() { add("staff_roll_sleep"); }
void ScriptedHost::staff_roll_done() { add("staff_roll_done"); }
void ScriptedHost::bgm_control() { add("bgm_control"); }
void ScriptedHost::desktop_menu_open() { add("desktop_menu_open"); }
void ScriptedHost::item_get_menu_end() { add("item_get_menu_end"); }

#undef TOVEL_QUERY

ScriptCondition cond(std::uint16_t kind, std::initializer_list<std::int32_t> words) {
  ScriptCondition c;
  c.kind = kind;
  const auto w = words_of<kMaxConditionWords>(words);
  std::copy_n(w.begin(), kMaxConditionWords, c.words.begin());
  return c;
}

ScriptSetting setting(std::uint16_t id, std::initializer_list<std::int32_t> words) {
  ScriptSetting s;
  s.id = id;
  const auto w = words_of<kMaxConditionWords>(words);
  std::copy_n(w.begin(), kMaxConditionWords, s.words.begin());
  return s;
}

ScriptInstruction ins(std::uint16_t type, std::initializer_list<std::int32_t> words) {
  ScriptInstruction i;
  i.type = type;
  i.words = words_of<kMaxInstructionWords>(words);
  return i;
}

ScriptBlock block(std::vector<ScriptInstruction> instructions, std::vector<ScriptCondition> conditions,
                  std::vector<ScriptSetting> settings) {
  return ScriptBlock{std::move(settings), std::move(conditions), std::move(instructions)};
}

ScriptEvent event(std::uint16_t number, std::vector<ScriptBlock> blocks, std::vector<ScriptCondition> conditions) {
  ScriptEvent e;
  e.number = number;
  e.blocks = std::move(blocks);
  e.conditions = std::move(conditions);
  return e;
}

VmDriver::VmDriver(std::vector<ScriptEvent> events, std::uint8_t volume, SaveData save)
    : host(std::move(save)), vm(std::make_shared<const ScriptSet>(events, volume)) {
  // The first step reports its changes against the save as it was handed in.
  const ByteView b = host.save.bytes();
  before_.assign(b.begin(), b.end());
}

// Hands out copies and moves seen_ to the end; host.lines itself keeps growing until forget_lines.
// seen_ must not pass the list's size, so whoever clears host.lines has to reset seen_ with it, as
// forget_lines does.
std::vector<std::string> VmDriver::take_lines() {
  std::vector<std::string> out(host.lines.begin() + static_cast<std::ptrdiff_t>(seen_), host.lines.end());
  seen_ = host.lines.size();
  return out;
}

std::string VmDriver::step() {
  // Set before the step, since message_check compares it with answer_frame while the machine runs.
  host.frame = vm.frame + 1;
  vm.step(host);
  std::string out = fmt::format("frame {} phase {}\n", vm.frame, vm.state.phase);
  for (const std::string& line : take_lines()) out += fmt::format("  {}\n", line);
  const ByteView b = host.save.bytes();
  // Of the save, only the event words are printed one by one; a change elsewhere in the image
  // reaches the report through the hash.
  for (std::uint32_t n = 0; n < state::kEventWords; ++n) {
    const std::size_t at = SaveData::kWords64 + 8 * n;
    if (std::memcmp(b.data() + at, before_.data() + at, 8) == 0) continue;
    std::uint64_t old = 0;
    std::memcpy(&old, before_.data() + at, 8);
    out += fmt::format("  event {}: {:#x} -> {:#x}\n", n, old, word(n));
  }
  // Refreshed only here, so a change a test makes between two steps is reported by the next one.
  before_.assign(b.begin(), b.end());
  out += fmt::format("  hash {:016x}\n", state_hash());
  return out;
}

std::string VmDriver::run(int frames) {
  std::string out;
  for (int k = 0; k < frames; ++k) out += step();
  return out;
}

// The order of the calls is part of the result: moving, adding or removing one changes the hash
// for the same state. Of the machine's problems only the counts go in, not what they say.
std::uint64_t VmDriver::state_hash() const {
  Hasher h;
  const ByteView b = host.save.bytes();
  h.bytes(b.data(), b.size());
  const EventState& s = vm.state;
  h.value(s.phase), h.value(s.answer.select), h.value(s.answer.msg), h.value(s.block_running);
  const BlockSettings& c = s.current_settings;
  for (std::int16_t v : {c.phase_value, c.phase_comparison, c.game_status, c.area_kind, c.town, c.field, c.dungeon,
                         c.floor, c.block, c.done_bit, c.status_index, c.status_low, c.status_high}) {
    h.value(v);
  }
  h.value(c.status_range);
  const WalkCursor& w = vm.cursor;
  h.value(w.mode), h.value(w.event), h.value(w.block), h.value(w.instruction), h.value(w.run.count),
      h.value(w.run.aux), h.value(w.run.phase), h.value(w.scan), h.value(w.range);
  h.value(vm.problems.size()), h.value(vm.problems_dropped);
  return h.h;
}

}  // namespace tovel::event::test
