/*
 * Decides each frame whom the player can talk to or act on, and what a button press does about it.
 * The step measures and sorts the candidates, updates the alert, picks a target by reach, angle
 * and kind, and then turns buttons into a menu or an action in the outcome. Distances and bearings
 * are written into the candidates by the sort, so it has to run before reach, the nearby list and
 * the target search. The talk state carries the target, the cycling index and the waiting counters
 * from one frame to the next.
 */
#include "tovel/world/talk.h"

#include <algorithm>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::world {
namespace {

namespace f = tovel::ps2f;

constexpr std::uint32_t kNearLimit = 0x453B8000u;   // 3000.0
constexpr std::uint32_t kTalkHalfPi = 0x3FC90FDBu;
constexpr std::uint32_t kTalkPi = 0x40490FDBu;
constexpr std::uint32_t kTalkTwoPi = 0x40C90FDBu;
constexpr std::uint32_t kClose = 0x42700000u;       // 60.0
constexpr std::uint32_t kFar = 0x43960000u;         // 300.0
constexpr std::uint32_t kFarAlert = 0x43160000u;    // 150.0
constexpr std::uint32_t kFreeFar = 0x43FA0000u;     // 500.0
constexpr std::uint32_t kFreeAlert = 0x43C80000u;   // 400.0
constexpr std::uint32_t kFrontArc = 0x3F99999Au;    // 1.2
constexpr std::uint32_t kSideArc = 0x40000000u;     // 2.0
constexpr std::uint32_t kFreeArc = 0x3EFAE148u;     // 0.49
// Compared bit for bit in alert_level, where this exact range raises the alert in any area without
// looking for a foe.
constexpr std::uint32_t kUnlimitedAlert = 0xC0000000u;  // -2.0

constexpr std::uint32_t kReachAlertBits = 0x078400EFu;
constexpr std::uint32_t kFreeShortBits = 0x08001F00u;
constexpr std::uint32_t kServiceBits = 0x0700000Fu;
// The service bits plus 0xE0. The target search uses it to find candidates that have none of these
// bits.
constexpr std::uint32_t kPlainBits = 0x070000EFu;
constexpr std::int32_t kAlertHold = 60;
constexpr std::int16_t kQuietEvent = 66;
// The cycle input counts as pressed on the frame it rises from below 64 to 64 or more.
constexpr std::uint8_t kCycleRise = 64;

bool talk_negative(std::uint32_t v) { return f::lt(v, 0); }

// Height is left out, so a candidate far above or below is as near as its x and y say.
std::uint32_t planar_distance(std::uint8_t volume, std::uint32_t dx, std::uint32_t dy) {
  const ps2f::Vec4 d{dx, dy, 0, 0};
  return libm::sqrtf_sel(volume, ps2f::Vec4::dot3(d, d));
}

// Limits run from edge to edge: a limit of 60 with radii of 20 and 20 allows 100 between the
// centres.
std::uint32_t reach_sum(std::uint32_t r, const Talker& talker, const TalkCandidate& c) {
  return f::add(f::add(r, talker.radius), c.radius);
}

// The candidate's angle off the talker's heading, in (-pi, pi].
std::uint32_t off_heading(const Talker& talker, const TalkCandidate& c) {
  // A heading of 0 faces -y, where the bearing is -pi/2, so the quarter turn makes straight ahead
  // come out as 0. One correction by a full turn is enough as long as both angles lie within -pi
  // to pi.
  std::uint32_t a = f::sub(f::add(kTalkHalfPi, c.bearing), talker.heading());
  if (f::lt(kTalkPi, a)) {
    a = f::sub(a, kTalkTwoPi);
  } else if (f::lt(a, f::neg(kTalkPi))) {
    a = f::add(a, kTalkTwoPi);
  }
  return a;
}

bool in_area_band(std::int32_t area_value) { return area_value >= 1 && area_value <= 12; }

// Candidates without service bits are accepted at once. The others need a search that is not
// strict and busy words that are all 0, and with bit 0x4 set their action code must also lie
// outside 12 to 14.
bool talk_accepted(const TalkCandidate& c, bool strict) {
  if ((c.flags & kServiceBits) == 0) return true;
  if (strict) return false;
  const bool idle = std::ranges::all_of(c.busy, [](std::uint16_t w) { return w == 0; });
  const std::uint16_t code = c.action_code;
  return idle && !((c.flags & 0x4u) && code >= 12 && code <= 14);
}

bool party_down(const TalkContext& context) {
  std::int32_t down = 0;
  for (const TalkPartyEntry& e : context.party) {
    if (e.relation != -1 && e.state != 0 && e.state != 5) ++down;
  }
  // The test is for equality with the member count, so a count of 0 with nobody down also reads as
  // a downed party.
  return down == context.member_count;
}

void drop_current(TalkState& state) {
  // Without this return a second drop would overwrite the remembered previous target with none.
  if (state.current.is_none()) return;
  state.previous = state.current;
  state.current = CharRef::none();
}

// The closing check's last step: the prompt and the action end unless the player is
// still carrying out the action it started.
void close_action(TalkOutcome& outcome, TalkState& state, TalkHost& host) {
  // Action state 1 means the action is still running, so its prompt has to stay up.
  if (host.player_action_state() == 1) return;
  outcome.prompt = 0;
  state.acting = false;
}

void closing_check(TalkOutcome& outcome, TalkState& state, const TalkInput& input, TalkHost& host) {
  if (!input.prompt) return;
  close_action(outcome, state, host);
}

// Unlike the closing check, this ends the prompt without asking whether the player's action is
// still running.
void clear_if_prompt(TalkOutcome& outcome, TalkState& state, const TalkInput& input) {
  if (!input.prompt) return;
  outcome.prompt = 0;
  state.acting = false;
}

void field_menu(TalkOutcome& outcome, TalkState& state, std::uint16_t code) {
  // Busy makes later steps stop early until the context reports no event, so the menu is not asked
  // for twice.
  state.busy = true;
  outcome.kind = TalkOutcome::kFieldMenu;
  outcome.code = code;
}

// Button flag 1 with the target: its menu, an action against a foe, or nothing.
void interact(TalkOutcome& outcome, TalkState& state, std::span<const TalkCandidate> candidates,
              const TalkInput& input, TalkHost& host) {
  if (state.current.is_none()) {
    outcome.engaged = 0;
    return;
  }
  // The flags remembered when the target was chosen are only a fallback; if the target is still
  // among the candidates, its present flags replace them.
  std::optional<std::uint32_t> flags;
  if (chosen_if_same(state.chosen, state.current)) flags = state.chosen_flags;
  if (const auto found = find_candidate(candidates, state.current)) flags = candidates[*found].flags;
  if (!flags) return closing_check(outcome, state, input, host);
  // The menu is looked up before the foe test, so a foe whose flags also match a menu row opens
  // that menu instead of being acted on.
  if (const auto menu = menu_for_flags(*flags)) {
    state.busy = true;
    outcome.engaged = 1;
    outcome.kind = static_cast<std::uint16_t>(state.current.tag());
    outcome.target = state.current;
    outcome.flags = *flags;
    outcome.menu = *menu;
    return closing_check(outcome, state, input, host);
  }
  // The action starts only from action state 0, so a running one is not started again.
  if ((*flags & kTalkFoeBits) && host.player_action_state() == 0) {
    host.act_on(state.current);
    outcome.prompt = 1;
    state.acting = true;
    outcome.kind = TalkOutcome::kAction;
    outcome.target = state.current;
    // Straight to the closing check's last step, whatever the prompt gate says.
    close_action(outcome, state, host);
    return;
  }
  closing_check(outcome, state, input, host);
}

struct MenuRow {
  std::uint32_t bits;
  std::uint16_t menu;
};
// Order matters, since the first row sharing a bit with the flags wins: 0x1010 matches both 0x10
// and 0x1000 and gives menu 23, not 25.
constexpr MenuRow kMenuRows[] = {
    {0x00000006, 21},   {0x00000008, 22},   {0x00000010, 23},   {0x00000D00, 24},   {0x00000200, 26},
    {0x00001000, 25},   {0x08000000, 27},   {0x00002000, 28},   {0x00004000, 4128}, {0x00008000, 4129},
    {0x00010000, 4130}, {0x00020000, 4131}, {0x00040000, 4132}, {0x00080000, 4133}, {0x00100000, 4134},
    {0x00200000, 4135}, {0x00400000, 40},   {0x00800000, 4139}, {0x04000000, 44},   {0x02000000, 45},
    {0x01000000, 46},   {0x10000000, 4186},
};

}  // namespace

std::optional<CharRef> chosen_if_same(const CharRef& chosen, const CharRef& current) {
  if (CharRef::same_target(chosen, current)) return chosen;
  return std::nullopt;
}

// Fills in each candidate's distance and bearing from the talker's origin, even for those too far
// away to enter the order.
void sort_by_distance(const Talker& talker, std::span<TalkCandidate> candidates, std::vector<std::size_t>& order) {
  for (TalkCandidate& c : candidates) {
    const std::uint32_t dx = f::sub(c.offset.x, talker.origin_x);
    const std::uint32_t dy = f::sub(c.offset.y, talker.origin_y);
    c.distance = planar_distance(talker.volume, dx, dy);
    c.bearing = libm::atan2f(dy, dx);
  }
  order_by_distance(candidates, order);
}

void order_by_distance(std::span<const TalkCandidate> candidates, std::vector<std::size_t>& order) {
  order.clear();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::uint32_t d = candidates[i].distance;
    // Candidates beyond 3000 never enter the order, which keeps them out of both the nearby list
    // and the target search.
    if (!f::le(d, kNearLimit)) continue;
    // Before the first kept candidate that is strictly farther: equals keep list order.
    auto at = order.end();
    while (at != order.begin() && f::lt(d, candidates[*(at - 1)].distance)) --at;
    // Distances 50, 20, 50 give the order 1, 0, 2: the second 50 stays behind the first, so equal
    // candidates do not swap places between frames.
    order.insert(at, i);
  }
}

void nearby_list(std::span<const std::size_t> order, std::span<const TalkCandidate> candidates,
                 std::vector<NearbyEntry>& nearby) {
  nearby.clear();
  for (std::size_t i : order) nearby.push_back({candidates[i].who, candidates[i].distance, candidates[i].bearing});
}

// Returns 0 for out of reach, 1 for in front and 2 for at the side. The side result exists only
// while alerted with the camera not free.
std::int32_t reach(const Talker& talker, const TalkCandidate& c, bool camera_free, bool alerted) {
  const std::uint32_t d = c.distance;
  const std::uint32_t arc = f::abs(off_heading(talker, c));
  if (!camera_free) {
    if (alerted && (c.flags & kTalkAlertHidden)) return 0;
    // Within 60 plus the radii the angle does not matter, so someone right behind the talker still
    // counts as in front.
    if (f::le(d, reach_sum(kClose, talker, c))) return 1;
    // Falling back to 60 here rejects the candidate, because that same distance has just failed
    // the test above. With an alert bit and radii of 20 each, the limit is 190, and an angle of
    // 1.5 then gives 2.
    const std::uint32_t r = !alerted ? kFar : (c.flags & kReachAlertBits) ? kFarAlert : kClose;
    if (!f::le(d, reach_sum(r, talker, c))) return 0;
    if (f::le(arc, kFrontArc)) return 1;
    if (!alerted) return 0;
    return f::le(arc, kSideArc) ? 2 : 0;
  }
  std::uint32_t r;
  if (!alerted) {
    r = (c.flags & kFreeShortBits) ? kFar : kFreeFar;
  } else {
    if (c.flags & kTalkAlertHidden) return 0;
    r = (c.flags & kReachAlertBits) ? kFreeAlert : kClose;
  }
  // A free camera has no close exception: even a touching candidate must lie within 0.49 of the
  // heading.
  return f::le(d, reach_sum(r, talker, c)) && f::le(arc, kFreeArc) ? 1 : 0;
}

// Splits the reachable candidates into front and side lists, both nearest first, and returns the
// one at the index, counted through the passes below. Mode 0 looks at the front only, mode 1 keeps
// the index and mode 2 moves it on by one.
std::optional<std::size_t> pick_target(const Talker& talker, const TalkContext& context,
                                       std::span<const TalkCandidate> candidates, std::span<const std::size_t> order,
                                       std::int32_t mode, std::int32_t& index, bool camera_free, bool alerted,
                                       std::int32_t area_value, TalkScratch& scratch) {
  if (context.player.state != 0 || !context.player.idle() || !context.in_party_list) {
    return std::nullopt;
  }
  scratch.front.clear();
  scratch.side.clear();
  // In areas 1 to 12 or during an alert, candidates with service bits are not accepted.
  const bool strict = in_area_band(area_value) || alerted;
  for (std::size_t i : order) {
    const TalkCandidate& c = candidates[i];
    if (c.state != 0) continue;
    const std::int32_t r = reach(talker, c, camera_free, alerted);
    if (r == 0 || !talk_accepted(c, strict)) continue;
    (r == 1 ? scratch.front : scratch.side).push_back(i);
  }
  const std::size_t total = scratch.front.size() + scratch.side.size();
  if (mode == 2 && total > 0) {
    const std::int64_t next = std::int64_t{index} + 1;
    // The index wraps to the start: with three candidates, 2 becomes 3, which is past the end, and
    // so 0.
    index = next < 0 || static_cast<std::uint64_t>(next) >= total ? 0 : static_cast<std::int32_t>(next);
  }
  struct Pass {
    const std::vector<std::size_t>* list;
    std::uint32_t bits;
    bool any;  // with a bit of `bits`, or without any
    bool side;
  };
  // Foes come first, then candidates with no plain bits, then those with service bits, with front
  // before side in each kind. Distance only decides within one pass, so a far foe is chosen before
  // a near candidate of another kind.
  const Pass passes[] = {
      {&scratch.front, kTalkFoeBits, true, false}, {&scratch.side, kTalkFoeBits, true, true},
      {&scratch.front, kPlainBits, false, false},  {&scratch.side, kPlainBits, false, true},
      {&scratch.front, kServiceBits, true, false}, {&scratch.side, kServiceBits, true, true},
  };
  // Counts down across all the passes: with two foes in front, index 2 skips both and takes the
  // first match of a later pass.
  std::int64_t position = index;
  for (const Pass& pass : passes) {
    if (mode == 0 && pass.side) continue;
    for (std::size_t i : *pass.list) {
      const bool has = (candidates[i].flags & pass.bits) != 0;
      if (has != pass.any) continue;
      if (position == 0) return i;
      --position;
    }
  }
  // An index past the last match finds nobody. The step then clears the target, and its next
  // search starts again in mode 0 from index 0.
  return std::nullopt;
}

std::optional<std::size_t> find_candidate(std::span<const TalkCandidate> candidates, const CharRef& ref) {
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (CharRef::same_target(candidates[i].who, ref)) return i;
  }
  return std::nullopt;
}

void set_target(TalkState& state, const CharRef& target, std::span<const TalkCandidate> candidates) {
  if (target.is_none()) return drop_current(state);
  // The same target again changes nothing, so the flags remembered with it stay those of the
  // moment it was chosen.
  if (CharRef::same_target(target, state.current)) return;
  state.previous = state.current;
  const auto found = find_candidate(candidates, target);
  if (!found) {
    state.current = CharRef::none();
    return;
  }
  state.current = candidates[*found].who;
  // The chosen copy outlives the current target, so it may be used only after chosen_if_same has
  // matched the two.
  state.chosen = candidates[*found].who;
  state.chosen_flags = candidates[*found].flags;
}

void side_group(const TalkContext& context, std::span<const TalkCandidate> candidates, std::int32_t group,
                std::vector<SideEntry>& out) {
  out.clear();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::uint32_t fl = candidates[i].flags;
    // Party bits are tested before foe bits, so a candidate with both belongs to group 0 alone.
    const std::int32_t g = (fl & kTalkPartyBits) ? 0 : (fl & kTalkFoeBits) ? 1 : 2;
    if (g == group) out.push_back({i, fl, candidates[i].group});
  }
  // The player is added here from the context, using its own side flags and group.
  if (group == 0 && context.in_party_list) {
    out.push_back({context.player.index, context.player.side_flags, context.player.group});
  }
}

// Looks for someone who shares a side flag and the group number with the player. A player in the
// party list with party bits finds itself in group 0, which is enough for a yes.
bool group_present(const TalkContext& context, std::span<const TalkCandidate> candidates, TalkScratch& scratch) {
  const std::uint32_t m = context.player.side_flags;
  const bool wanted[3] = {(m & kTalkPartyBits) != 0, (m & kTalkFoeBits) != 0, (m & ~0xE7u) != 0};
  for (std::int32_t g = 0; g < 3; ++g) {
    if (!wanted[g]) continue;
    side_group(context, candidates, g, scratch.groups);
    for (const SideEntry& e : scratch.groups) {
      if ((e.flags & m) && e.group == context.player.group) return true;
    }
  }
  return false;
}

bool foe_in_range(const TalkPartyEntry& member, std::span<const TalkCandidate> candidates, std::uint32_t range,
                  std::uint8_t volume) {
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const TalkCandidate& c = candidates[i];
    if ((c.flags & kTalkPartyBits) || !(c.flags & kTalkFoeBits)) continue;
    // With relation 1 the member's index points into the candidates, so this keeps a member from
    // being its own foe.
    if (member.relation == 1 && member.index == i) continue;
    // A negative range means any distance, but there still has to be a foe to get this far.
    if (talk_negative(range)) return true;
    const std::uint32_t d =
        planar_distance(volume, f::sub(c.offset.x, member.offset.x), f::sub(c.offset.y, member.offset.y));
    if (f::lt(d, range)) return true;
  }
  return false;
}

std::int32_t alert_level(const Talker& talker, const TalkContext& context, std::span<const TalkCandidate> candidates,
                         std::int32_t area_value, std::uint32_t range, TalkScratch& scratch) {
  (void)scratch;
  // In areas 1 to 12 any negative range raises the alert without a foe. Elsewhere only -2.0 does;
  // a range of -1.0 goes on to the loop and needs a foe to exist.
  if (talk_negative(range) && (in_area_band(area_value) || range == kUnlimitedAlert)) return 1;
  for (const TalkPartyEntry& e : context.party) {
    if (e.relation != -1 && foe_in_range(e, candidates, range, talker.volume)) return 1;
  }
  return 0;
}

std::optional<std::uint16_t> menu_for_flags(std::uint32_t flags) {
  for (const MenuRow& row : kMenuRows) {
    if (flags & row.bits) return row.menu;
  }
  return std::nullopt;
}

// Area kinds other than 1 and 2 give 0. In kind 1, area value 67 and values 1 to 12 give 2, value
// 13 asks the host, and the rest give 1.
std::uint16_t exit_menu_code(const TalkInput& input, TalkHost& host) {
  if (input.area_kind == 2) return input.entry_byte == 8 || input.entry_byte == 9 ? 1 : 2;
  if (input.area_kind != 1) return 0;
  if (input.area_value == 67 || in_area_band(input.area_value)) return 2;
  if (input.area_value == 13) return host.menu_allowed(14) ? 1 : 2;
  return 1;
}

// The order of the steps is the priority: each early return leaves the later ones undone for this
// frame. The alert is updated before the waits, so it keeps running through a combat hold or a
// cooldown.
void talk_step(TalkOutcome& outcome, TalkState& state, const Talker& talker, std::span<TalkCandidate> candidates,
               const TalkInput& input, const TalkContext& context, AlertState& alert, TalkHost& host,
               TalkScratch& scratch) {
  // 1. Nothing decided yet.
  outcome = {};
  outcome.prompt = input.prompt;
  state.active = false;

  // 2. A downed party drops its target once and waits for the world to lift it.
  if (state.suspended) {
    // The target is dropped on the call after the one that reported the downed party. Nothing in
    // this function ends the suspension.
    if (state.clear_pending) {
      state.clear_pending = false;
      drop_current(state);
    }
    return;
  }
  // 3.
  if (party_down(context) || context.halt) {
    state.suspended = true;
    state.clear_pending = true;
    outcome.kind = TalkOutcome::kPartyDown;
    return;
  }
  // 4, 5.
  host.frame_hook();
  sort_by_distance(talker, candidates, scratch.order);
  nearby_list(scratch.order, candidates, state.nearby);

  // 6. The alert changes at most once per hold, so it cannot flicker at the range's edge.
  if (context.event_id != kQuietEvent) {
    if (group_present(context, candidates, scratch)) {
      const std::int32_t h = alert_level(talker, context, candidates, input.area_value, alert.range, scratch);
      if (alert.hold < 1 && h != alert.state) {
        alert.hold = kAlertHold;
        // The alert goes down in two stages, 1 to 2 and then to 0, and 2 still counts as alerted.
        // A hold set to 60 drops to 59 in the same frame, so the next change is possible 60 frames
        // later.
        alert.state = alert.state == 1 && h == 0 ? 2 : h;
      }
      if (alert.hold >= 1) --alert.hold;
    } else {
      // With no group present the alert ends at once, whatever is left of the hold.
      alert.state = 0;
      alert.hold = 0;
    }
  }
  // 7.
  if (context.combat_hold) return;
  if (state.cooldown > 0) {
    --state.cooldown;
    return;
  }
  // 8.
  state.active = true;
  if (host.player_action_state() >= 2 || context.player.motion == 12 || context.player.motion == 13 ||
      context.reserved) {
    return;
  }
  // 9.
  if (state.settle < 5) {
    ++state.settle;
    return;
  }
  // 10.
  if (state.busy) {
    // The frame that ends the busy state still returns, so buttons work again from the next one.
    if (context.no_event) {
      state.busy = false;
      outcome.engaged = 0;
    }
    return;
  }
  // 11, 12.
  if (!input.enabled) return;
  const std::uint8_t before = state.last_cycle_value;
  // Stored only on frames that get this far, so a rise is measured against the last enabled frame,
  // not always the one before.
  state.last_cycle_value = input.cycle_value;

  // 13. The target search.
  const bool alerted = alert.state != 0;
  if (!state.acting) {
    if (context.in_party_list && host.player_action_state() < 2) {
      std::int32_t mode;
      if (state.current.is_none()) {
        mode = 0;
        state.index = 0;
      } else {
        // From 40 to 80 is a rise and gives mode 2; staying at 80 gives mode 1. Mode 1 keeps the
        // index rather than the person, so the target can change when the sorted order does.
        mode = before < kCycleRise && input.cycle_value >= kCycleRise ? 2 : 1;
      }
      const auto picked = pick_target(talker, context, candidates, scratch.order, mode, state.index,
                                      input.camera_free != 0, alerted, input.area_value, scratch);
      set_target(state, picked ? candidates[*picked].who : CharRef::none(), candidates);
    }
  } else if (!state.current.is_none()) {
    state.index = 0;
    // During an action no new target is searched for, but one that has left the candidates is
    // dropped.
    if (!find_candidate(candidates, state.current)) set_target(state, CharRef::none(), candidates);
  }
  // 14.
  if (context.member_ai_hold) return;

  // 15. Menus only.
  if (input.restricted) {
    // Restricted input leaves just this one menu, and only in restricted mode 1.
    if (input.restricted_mode == 1 && input.buttons[2] && host.menu_allowed(10)) field_menu(outcome, state, 3);
    return;
  }
  // 16.
  if (input.buttons[2] && host.menu_allowed(10)) return field_menu(outcome, state, 3);
  if (input.buttons[3] && host.menu_allowed(12)) return field_menu(outcome, state, 12);
  // The two field menus above open even when the player is not idle; everything below needs an
  // idle player.
  if (!context.player.idle()) return clear_if_prompt(outcome, state, input);
  if (input.buttons[1] && host.menu_allowed(11)) return field_menu(outcome, state, exit_menu_code(input, host));
  if (context.player.state != 0) return clear_if_prompt(outcome, state, input);
  // Talking comes last, so a menu button pressed in the same frame wins over it.
  if (input.buttons[0] && host.menu_allowed(9)) return interact(outcome, state, candidates, input, host);
  closing_check(outcome, state, input, host);
}

}  // namespace tovel::world
