// The battle wrapper's foe frame: the entry context turned into a foe step's context,
// and the foe events turned into the entry code's events.
#include <utility>

#include "tovel/battle/enemy_motion/step.h"
#include "tovel/battle/entry_cx.h"
#include "tovel/battle/entry_object.h"
#include "tovel/battle/refresh.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::enemy_motion {
namespace {

// Translates a foe's events between two carriers and runs one foe step on the entry context.
// foe_command packs a FoeEvent into a PostedCommand and foe_event_of unpacks it, so the two must
// agree on where every value sits. The frame call moves the caller's state into the context's
// list, runs the step, sends what it raises through entry_event to the sink, and moves the state
// back out. entry_event falls back on foe_command for the kinds it has no case for.
constexpr std::size_t kNameBytes = 32;

// The low half goes through an unsigned type so that its sign does not spread into the high half:
// pair(-1, 2) is 0x00000002FFFFFFFF.
std::uint64_t pair(std::int32_t low, std::int32_t high) {
  return static_cast<std::uint32_t>(low) | std::uint64_t{static_cast<std::uint32_t>(high)} << 32;
}
std::int32_t low_of(std::uint64_t w) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(w)); }
std::int32_t high_of(std::uint64_t w) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(w >> 32)); }

std::uint32_t& lane(ps2f::Vec4& v, std::size_t i) {
  switch (i) {
    case 0: return v.x;
    case 1: return v.y;
    case 2: return v.z;
    default: return v.w;
  }
}

}  // namespace

PostedCommand foe_command(const FoeEvent& event) {
  PostedCommand c;
  if (event.kind == 0) {
    c.note = event.note;
    return c;
  }
  // Two vectors of 16 bytes hold the name. A 33rd byte would be merged over the 17th, since the
  // index wraps at 16.
  if (event.name.size() > kNameBytes) tovel::fatal("a foe event's block name longer than 32 bytes");
  c.head.kind = static_cast<std::uint16_t>(kFoeCommand + event.kind);
  c.head.slot = event.target;
  c.head.value = event.frames;
  c.head.word = event.real;
  c.head.words = {pair(event.words[0], event.words[1]), pair(event.words[2], event.words[3]),
                  pair(event.words[4], event.words[5]), pair(static_cast<std::int32_t>(event.flags), event.row)};
  for (std::size_t i = 0; i < 4; ++i) c.vectors[i] = event.vectors[i];
  c.head.vector = event.vectors[4];
  for (std::size_t i = 0; i < event.name.size(); ++i) {
    std::uint32_t& word = lane(i < 16 ? c.head.from : c.head.to, (i % 16) / 4);
    // Byte 21 lands in `to`, lane 5 / 4 = 1 (y), shifted by 8 bits. The bytes are merged with OR,
    // so the lanes must start at zero, and the unsigned cast keeps a byte above 0x7F from setting
    // the bits above it.
    word |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(event.name[i])) << (8 * (i % 4));
  }
  return c;
}

FoeEvent foe_event_of(const PostedCommand& command) {
  FoeEvent e;
  if (command.head.kind < kFoeCommand) {
    if (command.note) e.note = *command.note;
    return e;
  }
  const StageCommand& h = command.head;
  e.kind = static_cast<std::uint16_t>(h.kind - kFoeCommand);
  e.target = h.slot;
  e.frames = h.value;
  e.real = h.word;
  e.words = {low_of(h.words[0]), high_of(h.words[0]), low_of(h.words[1]),
             high_of(h.words[1]), low_of(h.words[2]), high_of(h.words[2])};
  e.flags = static_cast<std::uint32_t>(h.words[3]);
  e.row = high_of(h.words[3]);
  for (std::size_t i = 0; i < 4; ++i) e.vectors[i] = command.vectors[i];
  e.vectors[4] = h.vector;
  // Copied because lane hands out a writable reference and the command is const.
  ps2f::Vec4 from = h.from, to = h.to;
  for (std::size_t i = 0; i < kNameBytes; ++i) {
    const auto byte = static_cast<char>((lane(i < 16 ? from : to, (i % 16) / 4) >> (8 * (i % 4))) & 0xFFu);
    // A shorter name ends at its first zero byte; a full 32-byte name has none and ends with the
    // loop.
    if (byte == 0) break;
    e.name.push_back(byte);
  }
  return e;
}

Event entry_event(const FoeEvent& event, const EnemyState& own, const FrameInfo& frame) {
  Event out;
  out.kind = static_cast<std::uint8_t>(event.kind);
  out.frame = frame;
  switch (event.kind) {
    case 5: out.foe_kind = event.row; break;
    case 7: break;
    case 8: {
      // The successor stands where the foe stood, turned as it was, in its area's key.
      EntryPlacement& p = out.placement;
      // Copied whole first, so that the fields not set below keep the foe's own values.
      p = own.placement;
      p.position = event.vectors[0];
      p.tilt = {event.vectors[1].x, event.vectors[1].y};
      p.heading = event.vectors[1].z;
      p.scale = ps2f::kOne;
      p.save_bit = -1;
      p.mode = 0;
      p.kind = event.row;
      out.value = static_cast<std::int16_t>(event.frames);
      break;
    }
    default: out.command = foe_command(event);
  }
  return out;
}

std::int32_t FoeFrame::operator()(EntryCx& cx, Slot slot, EnemyState& state, std::int32_t near, Sink& sink) const {
  static const FrameInfo kDefaults = FrameInfo::defaults();
  const FrameInfo& info = frame != nullptr ? *frame : kDefaults;
  // The step works on the list, as the AI does: the state stands in it for the frame.
  std::vector<EnemyState>& states = cx.states_ref();
  if (slot >= states.size()) tovel::fatal("an enemy's state");
  // From here until the step is over the state must be read through the list: the caller's `state`
  // has been moved from.
  states[slot] = std::move(state);
  FoeMotionCx m{.states = &states, .scene = &cx.scene_ref(), .tables = &cx.tables_ref(), .rand = &cx.random_ref()};
  m.live_foes = near;
  m.hurry = hurry;
  m.ai = ai;
  m.world = cx.world;
  m.frame = &info;
  m.clips = clips;
  m.paces = paces;
  m.sink = [&sink, &info](FoeMotionCx& mc, Slot s, const FoeEvent& e) {
    static const EnemyState kNone;
    // An event may name a slot outside the list or one with no enemy present; it then gets an
    // empty state instead of a bad index.
    const EnemyState& own = s < mc.states->size() && (*mc.states)[s].present() ? (*mc.states)[s] : kNone;
    apply_event(sink, s, entry_event(e, own, info));
  };
  if (spares != nullptr) lend_spares(*spares, m);
  const bool leaving = step(m, slot);
  if (spares != nullptr) take_back_spares(*spares, m);
  // The list's place is left empty again, so the caller holds the one live copy once the call
  // returns.
  state = std::exchange(cx.states_ref()[slot], EnemyState{});
  return leaving ? 1 : 0;
}

}  // namespace tovel::battle::enemy_motion
