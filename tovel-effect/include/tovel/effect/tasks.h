#pragma once
// The task table of an effect world: effects that outlive one element step (element
// draws, and the tornadoes, falls, summons and shields as their kinds arrive) live as
// boxed records in 1024 fixed slots, with one serial counter shared by every kind. The
// table also keeps the world's spell casts and the spell tables the builders read.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/ability.h"
#include "tovel/effect/convergence_body.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/fall.h"
#include "tovel/effect/kinds.h"
#include "tovel/effect/neighbours.h"
#include "tovel/effect/particle/tables.h"
#include "tovel/effect/particle_model.h"
#include "tovel/effect/shield.h"
#include "tovel/effect/summoned.h"
#include "tovel/effect/task_header.h"
#include "tovel/effect/thunder.h"
#include "tovel/effect/tornado.h"
#include "tovel/effect/upheaval_object.h"
#include "tovel/effect/upheaval_piece.h"

namespace tovel {
struct Effect;
struct qrSkillParam;
}  // namespace tovel

namespace tovel::effect {

class Elements;
struct EffectCx;

namespace task_kind {
inline constexpr std::int64_t kFree = -1, kPlaceholder = 0, kParticleModel = 1, kTornado = 2, kFall = 3,
                              kConvergence = 4, kDrawGroup = 5, kElementDraw = 6, kUpheaval = 7,
                              kUpheavalPiece = 8, kSummonedBody = 9, kSummonedPart = 10, kShield = 11;
}

// A slot's record. The placeholder stands in a slot while its own task is being stepped.
struct Placeholder {};
using Task = std::variant<Placeholder, std::unique_ptr<ParticleModel>, std::unique_ptr<ElementDraw>,
                          std::unique_ptr<shield::Shield>,
                          std::unique_ptr<TornadoTask>,
                          std::unique_ptr<FallImpact>,
                          std::unique_ptr<convergence::Body>,
                          std::unique_ptr<upheaval::Object>,
                          std::unique_ptr<upheaval::Piece>, std::unique_ptr<summoned::Body>,
                          std::unique_ptr<summoned::Part>>;

struct TaskSlot {
  std::int64_t kind = task_kind::kFree;
  Task task;
};

// The step of each kind, 0 to 11, handed the slot's record; a kind whose module is not
// in has none and its tasks stay in their slots unstepped. Kind tests hand in their own.
using TaskStep = std::function<void(Task& task, Elements& elements, EffectCx& cx)>;
using TaskSteps = std::array<TaskStep, 12>;
const TaskSteps& task_steps();

// Whether the slot's record has set its finished flag; the placeholder never has.
bool finished(const TaskSlot& slot);
// The serial of the slot's record, 0 for a free slot or the placeholder.
std::uint32_t serial_of(const TaskSlot& slot);
// Releases the record with everything it owns; the slot is free afterwards.
void drop(TaskSlot& slot);

// One spell being cast, from the host's spell entry on until it is released.
struct SpellCast {
  // What the spell systems keep for the cast: a fall's pieces, by element slot and serial.
  struct SystemSlot {
    std::uint64_t flag = 0, value = 0;
  };
  std::array<SystemSlot, 8> system_slots{};
  std::array<std::uint32_t, 4> reserved{};
  std::uint32_t task_made = 0;  // a task follows the cast from `task_slot`
  std::uint64_t task_slot = 0;
  std::uint32_t task_serial = 0;  // so a slot freed and taken again is not the cast's task
  std::uint32_t caster_flag = 0, caster = 0, target_flag = 0, target = 0;
  ps2f::Vec4 caster_position, second, aim, fixed_aim;
  std::uint32_t id = 0;
  std::int32_t spell = 0;
  std::uint32_t level = 0;
  std::uint32_t reserved2 = 0;  // a fall's pieces still to land
  std::uint32_t element = 0;
  std::uint32_t target_flags = 0;
  std::uint32_t height = 0;
  std::uint32_t frame = 0;
  std::int16_t dropped = 0, next_piece = 0;  // a fall's pieces dropped, its next piece slot
  std::uint32_t live = 1;
  std::uint32_t in_progress = 0;  // the battle sets it each frame; the spell clears it at its end
  std::uint32_t release_mode = 0;
  std::uint32_t finished = 0;
};

// The blast generator the convergence and summons start: a generator row with two force
// fields of its own.
struct BlastTemplate {
  particle::GeneratorRow row;
  std::array<particle::ForceField, 2> fields{};
};

// The volume's spell tables as the spell systems and the builders read them. Fixed
// tables take the effect group's first entries, missing ones 0; floats are console float
// bits. The name slots are not filled yet, so the builders that read them find nothing
// and draw nothing.
struct SpellTables {
  std::vector<std::string> names;
  std::array<std::int32_t, 6> draw_kinds{};
  std::vector<std::string> draw_subst;        // object names the element pieces recolour
  std::vector<std::string> draw_suffix;       // the palette suffix of each element
  std::vector<std::string> element_palettes;  // six element palettes, then the one they replace
  std::vector<std::string> fall_names;        // the four fall models
  std::vector<std::uint32_t> elements;   // by spell row
  // The turns (radians) a dark summon's hoppers take between hops; the group's table is
  // not read yet, so it stays empty.
  std::vector<std::uint32_t> element_angles;
  std::array<std::int32_t, 4> tornado_sounds{};  // by level
  // The tornado task's starts: start1, start1b, start2, start2b, sndcode, sndcodeb.
  std::array<std::array<std::int32_t, 4>, 6> tornado_starts{};
  // The skill start's rings.
  std::array<std::uint32_t, 8> force_ring2{};
  std::array<std::uint32_t, 4> exec_ring{}, force_ring{}, circle{};
  std::array<std::int32_t, 4> circle_fade{};
  // The shock waves; each turn packs its first two halves, the first in the low half.
  std::array<std::uint32_t, 8> wave2{};
  std::uint32_t wave2_turn = 0;
  std::array<std::uint32_t, 10> wave3{};
  std::uint32_t wave3_turn = 0;
  // The summons' inner rings: start and end of the flat scale, then of the height, a
  // lane per ring, w 0.
  std::array<ps2f::Vec4, 4> summons_wave{};
  // The ability effects' textures; none when the group is short of rows.
  std::optional<ability::AbilityTables> ability;
  // None until the effect group's blast template is read.
  std::optional<BlastTemplate> blast;
  ThunderConfig thunder;
  TornadoSystem tornado;
  FallTables fall;

  // The tables of a volume from its effect group and its battle group's skill rows.
  static SpellTables make(const Effect& group, std::span<const qrSkillParam> skills);

  // Name slot n, empty when the tables hold none there.
  std::string_view name(std::size_t n) const { return n < names.size() ? std::string_view(names[n]) : ""; }
};

// A summoned creature's two poses, lent to its element one frame at a time, and the
// drawable the element goes back to between frames.
struct CreaturePoses {
  std::optional<ElementDrawable> neutral, attack;
  ElementDrawable base;
};

class Tasks {
 public:
  static constexpr std::size_t kSlots = 1024, kFallSlots = 100;

  std::vector<SpellCast> spells;
  std::vector<TaskSlot> slots;
  std::uint32_t serial = 0;
  std::vector<ThunderSlot> fall_slots;
  // By element slot; a later creature in the slot replaces the record.
  std::unordered_map<std::size_t, CreaturePoses> creatures;
  SpellTables tables;
  // The summons', upheaval's, cure's and convergence's rows.
  particle::SystemTables systems;
  // The kind modules the start functions call; a kind's tests hand in their own.
  const KindStarts* kinds = &kind_starts();
  const TaskSteps* steps = &task_steps();

  Tasks();
  static Tasks make(std::uint8_t volume);

  // The first free slot from slot 0 takes the task, which gets the next serial; a full
  // table drops it and answers (false, 1024) with the serial unchanged.
  StartResult insert(std::int64_t kind, Task task);
  StartResult store(std::int64_t kind, Task task) { return insert(kind, std::move(task)); }
  // A fading particle model of that code at full size, inserted as kind 1.
  StartResult add(const EffectCx& cx, const ps2f::Vec4& position, const ps2f::Vec4& rotation, std::uint8_t code);

  // Once a frame after the elements: every finished task is dropped, every live one
  // stepped, slot by slot from slot 0. A kind whose step is not in yet stays unstepped.
  void step(Elements& elements, EffectCx& cx);

  // The last cast of that id, or none.
  SpellCast* find_cast(std::uint32_t id);
};

}  // namespace tovel::effect
