#pragma once
// The event machine's record: what it keeps between frames besides the save image. The
// scene that runs a volume's scripts owns one, restarts it when it enters a place, asks
// for passes through `phase` and steps it once a frame (vm/step.h). Everything the
// scripts can see and change lives in EventState, so a restart resets it in one move
// and a host can be handed it whole.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tovel/data/savedata.h"
#include "tovel/event/script.h"

namespace tovel::event {

struct StoryContext;

// A game value v against a script operand x by a comparison's raw word: 0 equal, 1 at
// least, 2 at most; any other word never holds.
constexpr bool compare_by(std::int32_t word, std::int32_t v, std::int32_t x) {
  switch (word) {
    case 0: return v == x;
    case 1: return v >= x;
    case 2: return v <= x;
    default: return false;
  }
}

// The values a block's settings choose; -1 in an i16 field is "not set".
struct BlockSettings {
  std::int16_t phase_value = -1;
  std::int16_t phase_comparison = -1;  // the comparison's raw word
  std::int16_t game_status = -1;
  std::int16_t area_kind = -1, town = -1, field = -1, dungeon = -1, floor = -1, block = -1;
  std::int16_t done_bit = -1;
  std::int16_t status_index = -1;
  std::int16_t status_low = -1;   // the value compared, or the low bound of a range
  std::int16_t status_high = -1;  // the comparison's raw word, or the high bound
  std::uint8_t status_range = 0;
  bool operator==(const BlockSettings&) const = default;
};

struct TargetSlot {
  std::int16_t type = -1, code = -1;
  bool operator==(const TargetSlot&) const = default;
};
struct EntrySlot {
  std::int16_t type = -1, code = -1, marker = -1, param = -1;
  bool operator==(const EntrySlot&) const = default;
};
struct AreaCodeSlot {
  std::int16_t code = -1, except = -1;
  bool operator==(const AreaCodeSlot&) const = default;
};
// A scripted position: coordinates, w and angle as console float bit patterns.
struct PositionSlot {
  std::uint32_t x = 0, y = 0, z = 0, w = 0;
  std::int32_t posnum = -1;
  std::uint32_t angle = 0;
  std::uint16_t floor = 0, block = 0;
  bool operator==(const PositionSlot&) const = default;
};
struct SetPointSlot {
  std::int32_t evnum = -1;
  std::uint16_t floor = 0, block = 0;
  bool operator==(const SetPointSlot&) const = default;
};
// The character the player last talked to, as the scene hands it over.
struct TalkTarget {
  std::uint32_t chara = 0, type_mask = 0;
  std::int16_t code = -1;
  bool operator==(const TalkTarget&) const = default;
};
struct Answer {
  std::int32_t select = 0, msg = 0;
  bool operator==(const Answer&) const = default;
};

// A slot of the area's character list; key 3 or 4 (as 16 bits) marks a busy one.
struct BusySlot {
  std::int32_t key = -1;
  std::int16_t value = -1;
  bool operator==(const BusySlot&) const = default;
};

struct RoomPoint {
  std::uint16_t floor = 0, block = 0;
  bool operator==(const RoomPoint&) const = default;
};

inline constexpr std::size_t kListSlots = 16;
inline constexpr std::size_t kBusySlots = 32;

struct EventState {
  std::array<TargetSlot, kListSlots> targets{};
  std::array<EntrySlot, kListSlots> entries{};
  std::array<EntrySlot, kListSlots> mc_entries{};
  std::array<AreaCodeSlot, kListSlots> area_codes{};
  std::array<PositionSlot, kListSlots> positions{};
  std::array<SetPointSlot, kListSlots> set_points{};
  std::uint64_t operate_set = 0;
  std::uint32_t npc_registration = 0;
  std::int32_t npc_value = 0;
  TalkTarget talk{};
  std::array<BusySlot, kBusySlots> busy_slots{};
  std::uint32_t busy_total = 0;  // raised by count_busy_slots

  std::uint32_t operated = 0;
  std::int16_t operate_now = -1;
  std::array<std::int16_t, 3> area_code_now{-1, -1, -1};
  BlockSettings current_settings{};
  std::int32_t block_running = 0;
  std::int32_t phase = -1;
  Answer answer{};

  // The room of the first set point registered under the event number.
  std::optional<RoomPoint> set_point_room(std::int32_t event) const;
  // The first position slot with that number.
  const PositionSlot* position(std::int32_t posnum) const;
  bool operator==(const EventState&) const = default;
};

// The run state of the instruction a block stands on; zero when it is reached.
struct InstructionRun {
  std::int32_t count = 0;
  std::int32_t aux = 0;
  std::uint8_t phase = 0;
  bool operator==(const InstructionRun&) const = default;
};

struct TraceRecord {
  enum class Kind : std::uint32_t { PassBegun = 0, BlockBegun = 1 };
  Kind kind = Kind::PassBegun;
  std::int32_t phase = 0;             // PassBegun
  std::uint32_t event = 0, block = 0;  // BlockBegun
  std::uint64_t frame = 0;
  bool operator==(const TraceRecord&) const = default;
};

// The trace an owner installs: the last kCapacity records, oldest first. A pass begins
// every frame of play, so an unbounded list would grow for as long as the area runs.
class TraceLog {
 public:
  static constexpr std::size_t kCapacity = 4096;
  void append(const TraceRecord& record);
  std::size_t size() const { return ring_.size(); }
  std::vector<TraceRecord> records() const;

 private:
  std::vector<TraceRecord> ring_;
  std::size_t next_ = 0;  // the slot the next record overwrites once the ring is full
};

struct Problem {
  std::string_view text;
  std::uint32_t event = 0, block = 0;
  bool operator==(const Problem&) const = default;
};

// Where the machine is in its pass. The values 0 to 2 are the running event's block run
// states: 0 runs a block that stays unmarked, 1 one that is marked when it ends, 2 looks
// for the next block.
enum class VmMode : std::uint8_t { RunUnmarked = 0, RunMarked = 1, Searching = 2, Idle = 3, PassStart, Scanning, PassDone };

struct WalkCursor {
  VmMode mode = VmMode::Idle;
  std::uint32_t event = 0;
  std::uint64_t resume_block = 0;  // in PassDone: the phase waited on
  std::uint64_t block = 0;
  std::uint64_t instruction = 0;
  InstructionRun run{};
  std::int32_t scan = -1;
  std::int32_t common_mode = 0;
  std::uint8_t range = 0;
  bool operator==(const WalkCursor&) const = default;
};

class EventVm {
 public:
  // The problem list keeps this many entries and counts the rest: a repeatable block that
  // meets one runs every frame.
  static constexpr std::size_t kProblemCap = 256;

  explicit EventVm(std::shared_ptr<const ScriptSet> scripts);

  std::vector<Problem> problems;
  std::uint64_t problems_dropped = 0;
  std::optional<TraceLog> trace;
  EventState state{};
  WalkCursor cursor{};
  std::shared_ptr<const ScriptSet> scripts;
  std::uint64_t frame = 0;

  // --- Shared by the step, the conditions and the instructions ---
  void push_problem(std::uint32_t event, std::uint32_t block, std::string_view text);
  void apply_setting(const ScriptSetting& setting);
  // Into the first free position slot, w 1.0; nothing when none is free.
  void store_position(std::uint16_t floor, std::uint16_t block, std::int32_t posnum, std::uint32_t x, std::uint32_t y,
                      std::uint32_t z, std::uint32_t angle);
  // Everything the scripts see back to its first form.
  void reset_state() { state = EventState{}; }
  // The most work units a step may take for this script set: every event considered once,
  // every block examined once and every instruction called once, with room to spare.
  std::uint64_t step_budget() const { return budget_; }

  // --- The machine (vm/step.h, vm/conditions.h, vm/exec.h) ---
  template <class Host>
  void step(Host& host);
  template <class Host>
  void restart(Host& host);
  template <class Host>
  bool conditions_hold(Host& host, std::uint32_t event, std::int32_t block, std::span<const ScriptCondition> conditions);
  template <class Host>
  bool execute(Host& host, int mode, std::uint32_t event, std::uint64_t block, const ScriptInstruction& instruction,
               InstructionRun& run, std::uint8_t& mark_done);

  // --- Events applied to the save image without being played (vm/state_only.h) ---
  template <class Host>
  void run_state_only(Host& host, std::uint32_t event);
  template <class Host>
  void carry_earlier_volumes(std::uint8_t volume, Host& host);
  void apply_event_state(std::uint32_t event, const StoryContext& story);

 private:
  template <class Host>
  bool settings_hold(Host& host, std::uint32_t event);
  template <class Host>
  bool condition_holds(Host& host, std::uint32_t event, const ScriptCondition& condition);
  template <class Host>
  void count_companion_time(Host& host);
  template <class Host>
  bool walk(Host& host);
  template <class Host>
  void scan(Host& host);
  template <class Host>
  void pass_end(Host& host);
  template <class Host>
  void state_only_blocks(Host& host, std::uint32_t event);
  template <class Host>
  bool waits_family(Host& host, int mode, std::uint32_t event, const ScriptInstruction& instruction,
                    InstructionRun& run);

  std::uint64_t budget_ = 0;
  std::uint64_t work_ = 0;
};

}  // namespace tovel::event
