#pragma once
// The summoned body of a level 3 or 4 summon: a kind-9 task that waits for its entrance
// circle (a kind-6 element draw) and then plays its element's program, and the kind-10
// part of rising energy shards every body brings. Floats are console bits.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/draw.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/fall.h"
#include "tovel/effect/kinds.h"
#include "tovel/effect/task_header.h"

namespace tovel::effect {

struct EffectCx;
class Elements;

namespace summoned {

// The seven programs, by the spell's element.
enum class Program : std::uint8_t { kChargers, kEruption, kStaggered, kMeteors, kHoppers, kColossus, kDescent };

// A task of the slot table as (slot, serial): a slot freed and taken again is not it.
struct TaskRef {
  bool stored = false;
  std::size_t slot = 0;
  std::uint32_t serial = 0;
};

// A draw of a program's list, the delay before it shows, its own state in the program
// (0 waiting or flying) and what a falling one's velocity gains a frame.
struct Piece {
  ElementDraw draw;
  std::int32_t delay = 0;
  std::int32_t stage = 0;
  ps2f::Vec4 pull{0, 0, 0, ps2f::kOne};
  std::array<ps2f::Vec4, 2> arc{};  // a flying draw's two middle points, a hop's start and end
  std::uint32_t t = 0;              // and how far along its arc it is
  std::uint32_t rate = 0;           // what t gains a frame
  std::int32_t hops = 0;
  std::int32_t generator = -1;      // a generator that follows the draw
};

// A value that moves by its step toward its target and stops there.
struct Ramp {
  std::uint32_t value = 0, target = 0, step = 0;
  bool done = false;
};

// The tree body's colossus: one model drawn at eight points round its ground point,
// growing in on two ramps, and the generator that rises from it.
struct Colossus {
  ObjectRef model;
  std::optional<PosedObject> pose;
  std::array<ps2f::Vec4, 8> at{};
  ps2f::Vec4 ground;
  Ramp fade, grow;
  ps2f::Vec4 scale{0, 0, 0, ps2f::kOne};
  std::int32_t generator = 0;
};

// A meteor of the thunder body's rain: its task and whether its landing has burst.
struct Meteor {
  TaskRef ref;
  bool landed = false;
};

struct State {
  std::vector<Piece> pieces;
  std::array<Meteor, 16> meteors{};
  std::int32_t sounded = 0;  // the program's once-only sound (a first landing, a first hop) is given
  std::unique_ptr<FallImpact> fall;  // the level-3 water body's shower
  std::optional<Colossus> colossus;
  std::optional<ElementDraw> central;  // the dark body's star
  Program program = Program::kDescent;
  std::optional<std::uint32_t> owner;  // the cast's id
  std::uint32_t target_flag = 0, target = 0;
  std::int32_t phase = 3, finished = 0, frame = 0, hold = 0;
  ps2f::Vec4 pos, centre, facing{0, 0, 0, ps2f::kOne}, second{0, 0, 0, ps2f::kOne};
};

struct Body {
  TaskRef entrance;
  TaskHeader header;
  ps2f::Vec4 position;
  std::uint32_t level = 3, mask = 0;
  std::int32_t wait = 0, entrance_done = 0;
  State state;
  std::uint32_t owner = 0;
};

struct Shard {
  std::int16_t state = 0;  // 0 free, 1 growing, 2 holding, 3 shrinking
  ps2f::Vec4 position, velocity;
  std::uint32_t scale = 0, timer = 0;
};

struct Part {
  std::vector<Shard> shards;
  TaskHeader header;
  ps2f::Vec4 parent;
  std::optional<EffectSprite> model;
  ps2f::Vec4 rise, spread, life;  // vertical speed, spread, and grow/hold/shrink frames
  std::int32_t frames = 0, per_frame = 0, per_frame_change = 0;
};

// The element's program: a mask without a single element bit descends.
Program program_of(std::uint32_t mask);

// The energy part at the point, stored as kind 10; (false, 1024) with the table full.
StartResult start_energy(EffectCx& cx, const ps2f::Vec4& point, const ps2f::Vec4& a, const ps2f::Vec4& b,
                         const ps2f::Vec4& c, const ps2f::Vec4& d, std::int32_t frames, std::int32_t energy);
// The body of cast `index`, with its circle, energy part and opening sound.
Body new_body(EffectCx& cx, std::size_t index, std::uint32_t mask, std::uint32_t level);
StartResult start(EffectCx& cx, std::size_t index, std::uint32_t mask, std::uint32_t level);

void step_body(Body& body, Elements& pool, EffectCx& cx);
// The next hop of a hopper from where it stands: its first toward a point round the
// centre, its fourth onto its target, the others 300 from the body's position.
void hopper_next_hop(EffectCx& cx, Piece& p, const ps2f::Vec4& centre, const ps2f::Vec4& pos);
// The thunder body's program for one frame: the rain of level 4, then the six bolts.
void step_meteors(State& s, EffectCx& cx);
// A fading particle model of the element's colour of "CMP_x037" 100 to 400 from the point;
// only a mask of one element bit has one.
void start_element_model(EffectCx& cx, const ps2f::Vec4& point, std::uint32_t mask);
// The screen's shake and signal of a landing, when the point is in view.
void impact_requests(EffectCx& cx, const ps2f::Vec4& point);
// One frame; true while frames of emission remain.
bool step_part(Part& part, EffectCx& cx);

void add_starts(KindStarts& table);

}  // namespace summoned
}  // namespace tovel::effect
