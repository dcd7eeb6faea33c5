#pragma once
// The headless harness of the world's frame: a synthetic town stepped for N frames on a
// fixed script, with a hash of the world per frame and per component. The components
// cover the camera matrices, the battle generator, the host requests, what the frame
// writes into the scene's characters (the engaged bit among it), the talk state, the
// party, the frame's draw items (the area's ambient draw commands and generator among
// them), the event queue, the place with the save image, the effect requests and notes
// started, the step's phase, and the two foes that fight in the town with their AI
// states and the combat random state they draw from; nothing depends on an address, a
// container's order, a clock or the step's frame counter, so two runs in two processes
// print the same lines and a frame on which nothing moved hashes as the one before. A
// change of world behaviour shows as a change of the kept lines, by component.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "frame_fakes.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/systems/mod.h"

namespace tovel::world::testing {

// What the script does on a frame: the pad it holds, the stick and zoom world combat
// orbits the camera with, whether the members walk, and what world combat raises during
// the characters' step.
struct ScriptFrame {
  FrameInput input;
  std::optional<FollowPad> orbit;
  std::uint32_t zoom = 0;
  bool walk = false;
  bool area_request = false;
  bool effects = false;
};
// Frame n of the harness's script: a talk press, the members' walk, a stick orbit and a
// zoom, a glide back and a style toggle of the camera, area requests on the dungeon
// floor and one frame of effects.
ScriptFrame script_frame(std::uint32_t n);

// A town with bounds of its own, two lights (the first a sun), area events on fixed
// frames of its update (tags 0, 1 and 3, a town change of tag 2 and later the way down
// to a dungeon floor) and answers to the area requests the world raises: in the town a
// change by kind; on the dungeon floor a room drawn from the request's generator when
// the party does not stand on it. Its ambient systems are town 1's, walked every update,
// with statics, texture scrolls and a sky over its own model file.
class SyntheticArea : public RecordingFrameArea {
 public:
  explicit SyntheticArea(CallLog& log);
  std::optional<TownRecord> combat_request(RoomContext& context) override;
  void update(AreaFrame& frame) override;

  // Town 1's systems over the scenery a disc would give it: statics, scrolls and a sky
  // on the area's own model file; the scrolls' offsets of the last update.
  std::shared_ptr<const desktop::QrsFile> model;
  systems::Systems systems;
  std::vector<systems::DrawCommand> commands, scratch;
  std::unordered_map<std::int32_t, std::uint16_t> scroll_offsets;
};

// A cast offering talk candidates; the harness's three stand in front of the player and
// open the talk menu.
class SyntheticCast : public RecordingFrameCast {
 public:
  explicit SyntheticCast(CallLog& log, int candidates = 3) : RecordingFrameCast(log, candidates) {}
  void talk_targets(TalkTargets& targets) override;
};

// World combat as the harness plays it: the party listed in the scene and on its
// chains, the members walking, the script's orbit, area requests and effects.
class SyntheticCombat : public RecordingCombat {
 public:
  SyntheticCombat(CallLog& log, const ScriptFrame& frame) : RecordingCombat(log), frame_(frame) {}
  FrameResult combat_step_characters(WorldState& world, const CombatContext& context) override;
  // The harness's two foes stand for foes the town spawned before its first frame: the
  // fresh index of entries that frame keeps them.
  CombatEntryAnswer combat_entry_step(WorldState& world, CombatContext& context, const EntryParams& params,
                                      CombatEntryLists& lists, const EncounterLayout& layout,
                                      CombatEntryContext& entry) override;

 private:
  const ScriptFrame& frame_;
};

// The harness's world: the synthetic town, cast and combat, recording neighbours, a
// party of three with their model files, a weapon trail and an area request raised.
struct SyntheticWorld {
  CallLog log;
  ScriptFrame frame;
  WorldState world;
  RecordingFx* fx = nullptr;
  SyntheticWorld();
  // Steps the world through frame n of the script.
  void step(std::uint32_t n, desktop::Layers& layers);
};

// The hashed components, in the order they are printed.
enum class HashPart : std::uint8_t {
  Camera, Generators, Requests, Scene, Talk, Party, Layers, Events, Place, Effects, Step, Foes, Count
};
inline constexpr std::size_t kHashParts = static_cast<std::size_t>(HashPart::Count);
inline constexpr std::array<std::string_view, kHashParts> kHashPartNames = {
    "camera", "generators", "requests", "scene", "talk", "party", "layers", "events", "place", "effects", "step",
    "foes"};

struct FrameHash {
  std::array<std::uint64_t, kHashParts> parts{};
  // FNV-1a over the parts.
  std::uint64_t whole() const;
  friend bool operator==(const FrameHash&, const FrameHash&) = default;
};

// FNV-1a of each component of the world and the frame's layers.
FrameHash world_hash(const SyntheticWorld& world, const desktop::Layers& layers);
// The same of any world; without a recording effect host its effects hash as none.
FrameHash world_hash(const WorldState& world, const RecordingFx* fx, const desktop::Layers& layers);

// Steps a fresh synthetic world `frames` times; one hash a frame.
std::vector<FrameHash> step_synthetic(std::uint32_t frames);

// The kept line of frame n: "frame {n} {whole} camera={..} generators={..} ...", each
// component in 8 hexadecimal digits.
std::string frame_line(std::uint32_t n, const FrameHash& hash);
// The names of the components that differ between two kept lines, or "the frame number"
// or "the line's form" when the lines cannot be compared by component.
std::vector<std::string> differing_parts(std::string_view kept, std::string_view now);

}  // namespace tovel::world::testing
