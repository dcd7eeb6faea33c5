#pragma once
// The party AI's state as the rest of the battle and the world read it: the message board
// with its history, the five members, and per slot the member's AI record and its follow
// record. The AI's decisions arrive with the party AI itself; these are its records.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "tovel/battle/navi.h"
#include "tovel/battle/param.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

// A message of the party AI's board, and the record of its history and of the members'
// inboxes. The board does not read the kind (category in the high 16 bits, a code or a
// member id in the low); posters and readers agree on it.
struct BoardMessage {
  static constexpr std::uint32_t kNoKind = 0xFFFFFFFFu;
  // The character the message concerns.
  std::optional<Slot> about;
  std::uint32_t kind = kNoKind;
  std::int32_t value = 0;
  // The board's frame at which it is delivered.
  std::uint32_t due = 0;
  std::uint16_t in_use = 0;
  // Member ids; -1 no sender, and a recipient of -1 is every registered member.
  std::int16_t sender = -1;
  std::int16_t recipient = -1;
  // Nonzero: the message goes to the front of the inboxes.
  std::int16_t front = 0;
  bool operator==(const BoardMessage&) const = default;

  std::uint32_t category() const { return kind >> 16; }
};

// A member's turn toward an angle, restarted by the stage.
struct TurnBlock {
  std::uint8_t turning = 0;
  std::int16_t target_angle = 0;
  std::int16_t steps = 0;
  std::int16_t counter = 0;
  bool operator==(const TurnBlock&) const = default;
};

// A member's AI record: its board inbox, the decision code's clocks and targets, and
// what world code reads (its id, whether the AI holds the member, whether the AI runs, the
// value the area host hands it, the event-party commands' fields).
struct MemberAi {
  static constexpr std::size_t kInbox = 10;
  static constexpr std::uint16_t kNoId = 0xFFFF;
  // The mode a new record starts in: Follow, numbered 1 in every volume.
  static constexpr std::int32_t kFirstMode = 1;

  std::optional<Slot> target;
  // The targets of the party's orders.
  std::optional<Slot> order_target;
  std::optional<Slot> order_target_2;
  // A ring of kInbox entries from inbox_front to inbox_back.
  std::array<BoardMessage, kInbox> inbox{};
  // Set by registration.
  std::uint16_t id = kNoId;
  std::int16_t inbox_limit = 0;
  std::int16_t inbox_count = 0;
  std::int16_t inbox_front = 0;
  std::int16_t inbox_back = 0;
  // Party chat's two texts.
  std::vector<std::uint8_t> line;
  std::vector<std::uint8_t> line2;
  // The row of the AI parameter table, and the member's scene slot.
  std::size_t ai_class = 0;
  std::size_t slot = 0;
  std::int16_t order = 0;
  std::int16_t order_now = 0;
  // Party chat's countdown to the arrival remark.
  std::int16_t arrival_clock = 0;
  // The decision clock; the random start staggers the members.
  std::int32_t tick = 0;
  // Party chat's counters.
  std::int8_t hit_talk = 0;
  std::int8_t hurt_talk = 0;
  std::int16_t request = -1;
  std::int16_t request_arg = -1;
  // The kind byte of the pending request.
  std::uint8_t request_kind = 0;
  // Bit 2: the member may heal, cure and revive by itself.
  std::uint8_t permits = 0;
  // `line` holds a line the world has not shown yet.
  std::uint8_t line_ready = 0;
  // 1 while the event-party commands keep the member out of chat.
  std::uint8_t chat_off = 0;
  // A cure is wanted now.
  std::uint8_t urgent = 0;
  std::int32_t decision_count = 0;
  // The member decision's state: its mode and the one before, the command's argument,
  // the gaps to the leader and the target and the heading to it (console floats), the
  // tactic and command wanted and taken, the skill cast and the command's frames.
  std::int32_t mode = 0;
  std::int32_t previous_mode = 0;
  std::int32_t command_arg = 0;
  std::uint32_t leader_gap = 0;
  std::uint32_t target_gap = 0;
  std::uint32_t target_heading = 0;
  std::int16_t wanted_tactic = 0;
  std::int16_t tactic = 0;
  std::int16_t command = 0;
  std::int16_t wanted_command = 0;
  std::int16_t cast_skill = 0;
  std::int16_t command_frames = 0;
  // The turn the host is asked for, and the decision's clocks and holds.
  std::int32_t host_turn = 0;
  std::int16_t hold_angle = 0;
  std::int16_t engage_frames = 0;
  std::int16_t search_pause = 0;
  std::int16_t cooldown = 0;
  std::int16_t last_body = 0;
  std::int16_t regrouped = 0;
  std::int16_t steer_hold = 0;
  // The decision's flag bytes.
  std::uint8_t wants_host_turn = 0;
  std::uint8_t returning = 0;
  std::uint8_t holding = 0;
  std::uint8_t released = 0;
  std::uint8_t stay_back = 0;
  std::uint8_t quiet_turn = 0;
  std::uint8_t target_set = 0;
  std::uint8_t command_state = 0;
  std::uint8_t control_state = 0;

  std::uint8_t hold = 0;
  std::uint8_t active = 0;
  // At or below these hit points the member counts as low in the party's danger.
  std::int16_t hp_alert = 0;
  // The value the world's hosts set on the member (the area host's member values, an
  // event's put of a foe) and the count kept with it, restarted with each put.
  std::int32_t host_value = 0;
  std::uint64_t host_count = 0;
  // Kept by the flagged-member filter when 1.
  std::uint8_t first_flag = 0;
  std::uint8_t flag_byte = 0;
  std::optional<TurnBlock> turn;
  // The event-party commands' fields.
  std::uint8_t event_control = 0;
  std::int16_t move_mode = 0;
  std::uint8_t move_pending = 0;
  std::int16_t target_slot = 0;
  ps2f::Vec4 target_point;
  std::int16_t event_heading = 0;
  std::int16_t turn_rate = 0;
  std::uint64_t follow_key = 0;
  // The dungeon room the member keeps to: its corner (x, y) and its size, which the
  // world writes as the party enters.
  std::array<std::int16_t, 2> room{};
  std::int32_t room_size = 0;
  // The row chosen for reach and its range.
  std::int32_t reach_row = 0;
  std::uint32_t range = 0;
  // Party chat's facing request and partner.
  std::uint8_t facing_request = 0;
  std::int16_t facing_angle = 0;
  std::int16_t chat_partner = 0;
  std::array<std::uint8_t, 2> chat_flags{};
  std::array<std::uint8_t, 2> leaving{};
  // What a member asked to leave keeps with its leaving mark: its frames and a value.
  std::array<std::int16_t, 2> leave_values{};
  std::uint8_t item = 0;
  // 1 while the party AI drives the player's character.
  std::uint8_t auto_drive = 0;
  std::array<std::int16_t, 2> thresholds{};
  // The way to the member's target, and whether it must be searched again.
  Route route;
  std::int16_t route_dirty = 1;
  // The AI movement's own: the move order's point, the heading it faces (radians), the
  // pending order (0 to 7) and its state machine, the node the route last ended at, the
  // angle an order ends turned to, how the order is walked (-1 straight, -2 along the
  // route, n first a route to node n), how the last order ended and the last gap measured.
  ps2f::Vec4 order_point;
  std::uint32_t facing = 0;
  std::int16_t move_order = 0;
  std::int16_t move_state = 95;
  std::int16_t prev_move_state = 0;
  std::int16_t move_timer = 0;
  std::int16_t state_frames = 0;
  std::int16_t arrived_node = 0;
  std::int16_t look_angle = 0;
  std::int16_t order_node = -1;
  std::uint8_t order_done = 0;
  std::uint32_t last_reach = 0;
  // The member step's own: where the member stood the step before, the navigation point
  // it walks to when pushed off its route, the frames it walked without getting anywhere,
  // whether it keeps close to its leader, whether it greets the leader on rejoining, a
  // byte cleared with its target, and whether the step acts on `request` (12 stop, 9 go
  // to the leader).
  ps2f::Vec4 last_pos;
  std::int16_t target_node = 0;
  std::int16_t stuck_frames = 0;
  std::uint8_t near = 0;
  std::uint8_t greet_pending = 0;
  std::uint8_t aux_flag = 0;
  std::int8_t request_pending = 0;
  // The action choice's: whether the member is busy with its target, whether it strayed
  // too far from the leader and said so, and the attacks it made. (The level it last saw
  // is `last_body`; the mode setter's mark and clock are `quiet_turn` and `engage_frames`.)
  std::uint8_t engaged = 0;
  std::uint8_t too_far = 0;
  std::uint8_t told_too_far = 0;
  std::int32_t attacks = 0;
  bool operator==(const MemberAi&) const = default;

  // One frame off the waiting clock; true once it has run out.
  bool tick_timer();
  void set_move_state(std::int16_t state);

  // A new record for a member placed in `slot`, following its leader: two draws, the
  // first for the decision clock, the second for party chat's counters.
  static MemberAi make(Slot slot, std::size_t ai_class, std::int16_t order, std::int16_t arrival_clock, Rand& random);
  // Into the inbox ring; false when there was no room (a front-push then drops the newest
  // entry and is written all the same).
  bool push_back(const BoardMessage& m);
  bool push_front(const BoardMessage& m);
};

// The character hit volume a follow record registers.
struct HitVolume {
  std::array<std::uint32_t, 5> words{};
  ps2f::Vec4 a;
  ps2f::Vec4 b{0, 0, 0, ps2f::kOne};
  std::uint32_t ground = 0;
  std::uint8_t registered = 0;
  bool operator==(const HitVolume&) const = default;
};

struct Scene;
struct PartyAi;

// A slot's follow record, mirrored from the slot whenever battle code touches it: the
// member's motion from frame to frame.
struct FollowAi {
  // The bits of the slot's `motion_flags` the four motion bytes mirror.
  static constexpr std::uint32_t kMovingBit = 1u << 3;
  static constexpr std::uint32_t kStoppedBit = 1u << 4;
  static constexpr std::uint32_t kRunningBit = 1u << 5;
  static constexpr std::uint32_t kLitBit = 1u << 6;

  std::optional<Slot> target;
  // The follow head; console floats, the third lane the heading in radians (0 along -y).
  ps2f::Vec4 rot;
  // Per frame: vx, vy, vz, 1.0.
  ps2f::Vec4 velocity;
  std::uint16_t value = 0;
  bool collision_registered = false;
  // The member's collision body as the hit set registers it.
  HitVolume volume;
  std::uint8_t up_copy = 0;
  // Console floats: the distance moved a frame, the gap last measured, the running
  // speed, the stick's strength.
  std::uint32_t speed = 0;
  std::int32_t clock = 0;
  std::uint32_t last_gap = 0;
  // Nonzero lets the member's order be changed at once.
  std::int32_t order_gate = 0;
  std::int32_t move_frames = 0;
  std::uint32_t run_speed = 0;
  std::uint32_t stick = 0;
  std::uint32_t contact = 0;
  // The slot's fade value as shown and its base (console floats).
  std::uint32_t fade_shown = ps2f::kOne;
  std::uint32_t fade_base = ps2f::kOne;
  std::array<std::int32_t, 2> route{-1, -1};
  std::array<std::uint32_t, 2> scales{0, ps2f::kOne};
  std::array<std::int16_t, 2> follow_values{};
  // 0 when the record takes no AI tactic: the member's intake drops its tactic.
  std::int32_t ai_on = 1;
  // 2 when a member is brought back under event control.
  std::int16_t mode = 0;
  // A copy of the slot's `motion`.
  std::int16_t follow_state = 0;
  std::int16_t still_frames = 0;
  std::int16_t hold_frames = 0;
  std::int16_t act_clock = 0;
  std::int16_t idle_frames = 0;
  std::int16_t clock_pause = 0;
  // Mirrors of `motion_flags` bits 3, 5, 6 and 4.
  std::uint8_t moving = 0;
  std::uint8_t running = 0;
  std::uint8_t lit = 0;
  std::uint8_t stopped = 0;
  // What a walk stops short of its point by (console float), and bit 0 once a turn has
  // settled.
  std::uint32_t reach_pad = ps2f::kOne;
  // The follow modes' probes: how far one reaches, the height added to its origin and
  // the first volume's extra reach (console floats).
  std::uint32_t step = 0;
  std::uint32_t probe_lift = 0;
  std::uint32_t extra_step = 0;
  std::uint8_t settled = 0;
  // The distance the member keeps behind the one it follows, which the follow chatter
  // compares with its party position's.
  std::int32_t spacing = 0;
  // The member's fight: the offset the world's area point is moved by, how far its
  // ground probe reaches (its radius plus its speed), its kind (counted from 1), the
  // attack counter and the wait it is compared with, the wait after an attack and the
  // frames before an unlisted member is listed again.
  ps2f::Vec4 offset{0, 0, 0, ps2f::kOne};
  std::uint32_t probe = 0;
  std::int16_t member_kind = 0;
  std::int16_t attack_count = 0;
  std::int32_t attack_wait = 0;
  std::int32_t random_wait = 0;
  std::int16_t relist_countdown = 0;
  // What enlistment gives the member besides its motion: the frames before it may
  // start, its random word and value, its id and placement value, whether it is ready,
  // its joining motion, the way to the area's member entry point, its aim, its state,
  // two values of its battle record and the point it joined at.
  struct Arrival {
    std::uint32_t speed_scale = ps2f::kOne;
    std::int16_t start_delay = 0;
    std::uint32_t random_word = 0;
    std::uint8_t random_value = 0;
    std::int32_t chara_id = 0;
    std::int32_t placement_value = 0;
    std::uint8_t ready = 0;
    std::int16_t joining_motion = 0;
    ps2f::Vec4 entry_direction;
    std::int32_t aim_target = -1;
    std::uint32_t aim_word = 0;
    std::int16_t state = 0;
    std::uint32_t record_value = 0;
    std::uint32_t reach = 0;
    ps2f::Vec4 home;
    bool operator==(const Arrival&) const = default;
  };
  Arrival arrival;
  bool operator==(const FollowAi&) const = default;

  // The slot's record, inserted with the defaults when the map has none: the one place a
  // follow record is made.
  static FollowAi& get_or_insert(std::map<Slot, FollowAi>& map, Slot slot);
  // The slot's record in the party AI's map, made when missing.
  static FollowAi& entry(PartyAi& party_ai, Slot slot);
  // The slot's record (made when missing) with the slot's target, motion and four motion
  // bits copied in; a slot past the scene stops the program.
  static FollowAi& find(const Scene& scene, PartyAi& party_ai, Slot slot);
  // The slot's record (made when missing), no longer moving.
  static FollowAi& halt(PartyAi& party_ai, Slot slot);

  // The slot's motion flags with bits 3, 4, 5 and 6 rebuilt from the four bytes.
  std::uint32_t motion_bits(std::uint32_t flags) const;
};

// The party AI's shared state: the message board, the history of delivered messages,
// the register of up to five AI members, and the members' AI and follow records by slot.
struct PartyAi {
  static constexpr std::size_t kMessages = 16;
  static constexpr std::size_t kMembers = 5;
  static constexpr std::int32_t kWholeHistory = -1;
  // Board ids count up within 15 bits, back to 0 after 32767.
  static constexpr std::int16_t id_after(std::int16_t id) { return static_cast<std::int16_t>((id + 1) & 0x7FFF); }
  void step_next_id() { next_id = id_after(next_id); }

  std::array<BoardMessage, kMessages> board{};
  std::array<BoardMessage, kMessages> history{};
  std::array<std::optional<Slot>, kMembers> members{};
  std::uint32_t now = 0;
  std::int16_t member_count = 0;
  std::int16_t history_next = 0;
  std::int16_t next_id = 0;
  // Every id handed out so far.
  std::int16_t id_count = 0;
  // 0 free, else the character id of the member that used the party item.
  std::int32_t party_block = 0;
  // The party's pending request, -1 none.
  std::int32_t request_slot = -1;
  // The target searches' candidates.
  std::vector<std::optional<Slot>> scratch;
  std::int32_t choice = -1;
  std::int32_t support_helper_item = -1;
  std::int32_t heal_helper_item = -1;
  std::map<Slot, MemberAi> member_ais;
  std::map<Slot, FollowAi> follow_ais;

  // Claims the first free board slot (cleared to no subject, value 0, no sender or
  // recipient, back of the inbox); none when all are taken.
  std::optional<std::size_t> free_message_slot();
  // Posts a message due `delay` frames from now and tries it at once: -1 when the board
  // is full or the message waits, else the delivery's answer.
  std::int32_t post(std::uint32_t kind, std::int16_t sender, std::int16_t recipient, std::int16_t front,
                    std::uint16_t delay, std::int32_t value, std::optional<Slot> about);
  std::int32_t post_short(std::uint32_t kind, std::int32_t value, std::int16_t sender, std::int16_t recipient,
                          std::uint16_t delay);
  // 1 delivered, 0 addressed to nobody present, -1 not due yet (it stays) or from an
  // unregistered sender (it is dropped). An index past the board stops the program.
  std::int32_t deliver(std::size_t index);
  // One frame: the counter moves on and every message due now is delivered.
  void step();
  // Takes every message of the kind off the board, from and to the given ids (-1 any).
  void cancel(std::uint32_t kind, std::int16_t sender, std::int16_t recipient);
  bool category_pending_for(std::uint32_t category, std::int16_t recipient) const;
  bool kind7_pending() const;

  // History searches, newest first, back to messages due `window` frames ago; a window of
  // -1 searches all 16 entries in index order. The index of the entry found.
  std::optional<std::size_t> recent_kind(std::uint32_t kind, std::int32_t window) const;
  std::optional<std::size_t> recent_message(std::uint32_t kind, std::int32_t value, std::int32_t window,
                                            std::optional<Slot> about) const;
  // The same walk with the reader's own test.
  using MessageTest = bool (*)(const BoardMessage&, const void* context);
  std::optional<std::size_t> recent_where(std::int32_t window, MessageTest test, const void* context) const;
  // A message of the category with the value on the board or in the history.
  bool category_value_seen(std::uint32_t category, std::int32_t value, std::int32_t window) const;

  // Registers the slot's AI record at the first free place with a fresh id (15 bits,
  // skipping ids in use); 0xFFFF when five are registered.
  std::uint16_t add_member(Slot slot);
  void remove_member(std::uint16_t id);
  std::optional<std::size_t> member_place(std::uint16_t id) const;
  // The slot's member id, 0xFFFF without an AI record.
  std::uint16_t member_id(Slot slot) const;
  // The slots whose records keep them out of chat, in slot order.
  std::vector<Slot> chat_off_members() const;
  // Stops the program when the slot has no AI record.
  void clear_urgent(Slot slot);
  // The byte a slot's AI record keeps for item use, 0 without one.
  std::uint8_t item_byte(Slot slot) const;
  // The grid search of the slot's route from `start` to `goal`, its dirty flag cleared on
  // success; 0 when the slot has no AI record.
  std::int32_t route_step(Slot slot, std::int32_t mode, NavGrid& grid, NaviHost& host, const ps2f::Vec4& start,
                          const ps2f::Vec4& goal);

 private:
  const MemberAi* registered(std::size_t place) const;
  MemberAi* registered(std::size_t place);
  template <typename Match>
  std::optional<std::size_t> search_history(std::int32_t window, Match match) const;
};

}  // namespace tovel::battle
