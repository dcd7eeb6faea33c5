#pragma once
// The entry chains' host for foes and objects: what a builder hands back, the records a
// foe's motion leaves after its frame, the sink its events go through, and the battle's
// wrapper around the world's own entry object, which runs the foes' motion and the
// gimmicks before falling back to the world.
#include <cstdint>
#include <functional>
#include <vector>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/enemy_motion.h"
#include "tovel/battle/enemy_motion/events.h"
#include "tovel/battle/entry.h"

namespace tovel::battle {

struct FoeBuild {
  Chara body;
  EnemyState state;
};
struct ObjectBuild {
  Chara body;
  Box<EntryBoxState> state;
};

namespace enemy_motion {

// What a foe's motion asks of the entry code after its frame: the end of the list, a foe
// summoned at a placement (with the value the summoned foe keeps), or a dropped object.
struct Record {
  enum class Kind : std::uint8_t { End, Summon, Drop };
  Kind kind = Kind::End;
  EntryPlacement placement;
  std::int16_t value = 0;
  bool operator==(const Record&) const = default;
};

// One event of a foe's motion: 5 a foe of `foe_kind` defeated, 7 a drop, 8 a summon at
// `placement` with `value`; any other kind is a command for the world.
struct Event {
  std::uint8_t kind = 0;
  std::int32_t foe_kind = 0;
  EntryPlacement placement;
  std::int16_t value = 0;
  PostedCommand command;
  FrameInfo frame;
};

// Where the motion's events go: the world, the save image, the frame's records and the
// four values a defeat writes.
struct Sink {
  EntryWorld* world = nullptr;
  SaveData* save = nullptr;
  const Tables* tables = nullptr;
  std::vector<Record>* records = nullptr;
  std::array<std::uint16_t, 4> values{};
};
void apply_event(Sink& sink, Slot slot, const Event& event);

// One frame of a foe with its state taken out: the context, the slot, the state, the count
// of the chain's foes in key and near, and the sink. 1 removes the foe.
using Step = std::function<std::int32_t(EntryCx&, Slot, EnemyState&, std::int32_t, Sink&)>;

// Foe events other than notes go to the world as posted commands of kind kFoeCommand plus
// the event's kind, so that they never meet the stage's own kinds. The payload: the target
// in `slot`, the frames in `value`, the real in `word`, the six words in pairs in `words`
// 0 to 2 (low word first), the flags and row in `words` 3, the vectors in `vectors` and
// `vector`, and the block name's bytes in the lanes of `from` and `to`. A note (kind 0)
// goes as the world's kind-0 command with the note.
inline constexpr std::uint16_t kFoeCommand = 0x100;
PostedCommand foe_command(const FoeEvent& event);
// The foe event a posted foe command carries.
FoeEvent foe_event_of(const PostedCommand& command);
// The entry code's event for a foe event of the foe `own`: 5 the defeat of its row, 7
// its drop, 8 a successor at the event's place (the foe's own placement otherwise), with
// its entrance frames as the summon value; the rest as commands for the world.
Event entry_event(const FoeEvent& event, const EnemyState& own, const FrameInfo& frame);

// The foe's frame through enemy motion, with the AI, clip tables and entry paces of the
// fight (none: no AI calls, no clip names, the default pace) and its frame data (none: a
// fight's defaults). Its foe events leave through the entry object's sink.
struct FoeFrame {
  EnemyAi* ai = nullptr;
  const FoeClips* clips = nullptr;
  const std::vector<FoePace>* paces = nullptr;
  const FrameInfo* frame = nullptr;
  bool hurry = false;
  // The lists each foe's frame reuses (none: each frame makes its own).
  FoeSpares* spares = nullptr;
  std::int32_t operator()(EntryCx& cx, Slot slot, EnemyState& state, std::int32_t near, Sink& sink) const;
};

}  // namespace enemy_motion

// What the gimmick code gets of the world: a point kept near the player, and the next
// random value.
class GimmickWorld {
 public:
  explicit GimmickWorld(EntryCx& cx) : cx_(cx) {}
  ps2f::Vec4 keep_near(const ps2f::Vec4& point) const;
  std::uint32_t next_random();

 private:
  EntryCx& cx_;
};

namespace gimmick {
// One frame of an object entry; kNotHandled for a kind it does not know.
inline constexpr std::int32_t kNotHandled = 2;
using Step = std::function<std::int32_t(EntryChains&, EntryCx&, Slot)>;
// Builds an object's body and state; none for a kind it has no builder for.
using Build = std::function<std::optional<ObjectBuild>(EntryCx&, const EntryPlacement&, Slot)>;
// Until the gimmicks are built: no kind is handled, none is built.
std::int32_t not_handled(EntryChains&, EntryCx&, Slot);
std::optional<ObjectBuild> no_build(EntryCx&, const EntryPlacement&, Slot);
}  // namespace gimmick

// The battle's entry object: foes step through their motion, objects through the
// gimmicks and then the inner object; building goes to the inner object.
class BattleEntryObject final : public EntryObject {
 public:
  explicit BattleEntryObject(EntryObject& inner, enemy_motion::Step motion = enemy_motion::FoeFrame{},
                             gimmick::Step gimmick_step = gimmick::not_handled,
                             gimmick::Build gimmick_build = gimmick::no_build)
      : inner_(inner),
        motion_(std::move(motion)),
        gimmick_step_(std::move(gimmick_step)),
        gimmick_build_(std::move(gimmick_build)) {}

  bool step_foe(EntryChains& chains, EntryCx& cx, Slot slot) override;
  bool step_object(EntryChains& chains, EntryCx& cx, Slot slot) override;
  FoeBuild make_foe(EntryCx& cx, std::uint32_t race, const EntryPlacement& placement, Slot slot) override;
  ObjectBuild make_object(EntryCx& cx, const EntryPlacement& placement, Slot slot) override;
  // The gimmick code's builder, tried before make_object.
  std::optional<ObjectBuild> build_object(EntryCx& cx, const EntryPlacement& placement, Slot slot);

  // The four values a defeat writes into the save image.
  std::array<std::uint16_t, 4> defeat_values{};

 private:
  EntryObject& inner_;
  enemy_motion::Step motion_;
  gimmick::Step gimmick_step_;
  gimmick::Build gimmick_build_;
};

// The gimmick code's builder of a host that has one (the battle's wrapper), else none.
std::optional<ObjectBuild> gimmick_build(EntryObject& hooks, EntryCx& cx, const EntryPlacement& placement, Slot slot);

namespace entry {
// A foe's drop: one time in four an object at the foe's place, with events 4 and 3.
void drop_object(EntryChains& chains, EntryCx& cx, EntryObject& hooks, Slot slot);
}  // namespace entry

}  // namespace tovel::battle
