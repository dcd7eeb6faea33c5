#pragma once
// What the world's frame hands world combat and asks of the characters: the records of
// the frame steps, the scene's entries, the party motion and the battle commands, and
// the characters' operations (the event camera, the party motion, the members' bodies
// and every draw of a body). Every operation has a default that does nothing (or answers
// none), so a world runs whole with the defaults; the game installs the real
// subsystems, and tests install recording fakes.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovel/battle/party.h"
#include "tovel/battle/party_ai.h"
#include "tovel/data/archive.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/area.h"
#include "tovel/world/camera.h"
#include "tovel/world/chara/light_set.h"
#include "tovel/world/records.h"
#include "tovel/world/scene.h"

namespace tovel::desktop {
class Layers;
}
namespace tovel::chara {
class MemberLookup;
class RowStarter;
struct Prop;
}

namespace tovel::world {

class WorldState;

// The characters' step answers tag 2 when no actions run this frame (there is no
// player); otherwise tag 0 with what the action step goes on from: the party as it stood
// before the step, the current action of every slot, the foes (the boss last while its
// fight runs), the levels of the foes defeated in the step, the player's slot, the event
// count after the step's opening bookkeeping and whether the whole party is down.
struct FrameResult {
  std::uint8_t tag = 2;
  battle::Party party = battle::Party::none();
  std::vector<std::int32_t> boss_actions;
  std::vector<battle::Slot> foes;
  std::vector<std::int16_t> defeated_levels;
  battle::Slot player = 0;
  std::size_t event_index = 0;
  std::uint8_t all_down = 0;
};

// One character's state gathered for a write-back.
// Both sides keep a party character: its scene slot, its follow record and its party AI
// record. The record carries what they share; callers edit it and write it back whole.
struct SyncRecord {
  // The party AI record's turn; none when the slot has no AI record or it holds no turn.
  std::optional<battle::TurnBlock> turn;
  ps2f::Vec4 position;
  // The follow head; its third lane is the facing in radians.
  ps2f::Vec4 follow_head;
  std::uint64_t slot = 0;
  // The follow record's two copies of the slot's fade value, and the fade value itself.
  std::array<std::uint32_t, 2> fade_copies{};
  std::uint32_t fade = 0;
  // The follow record's hit volume with its registered byte, the id it goes under in the
  // meshes (0 for the player, slot + 4096 otherwise) and the turn flag registration
  // carries as its second state byte.
  // Without a follow record: words (-1, -1, 0, 1.0, 0), first vector (0, 0, 0, 1.0),
  // second zero.
  battle::HitVolume volume{{0xFFFFFFFFu, 0xFFFFFFFFu, 0, ps2f::kOne, 0}, {0, 0, 0, ps2f::kOne}, {}, 0, 0};
  std::uint32_t volume_id = 0;
  std::uint8_t turn_flag = 0;
  std::uint16_t state = 0;
  std::int16_t command_code = 0;
  std::uint16_t command_flags = 0;
  std::int16_t act = 0;
  std::int16_t act_playing = 0;
  std::int16_t clip_end = 0;
  std::array<std::int16_t, 2> follow_values{};
  // The low three bits of the slot's mode word, sign-extended.
  std::int8_t mode = 0;
  // The byte the write answers: the member record's sync byte.
  std::uint8_t member_flag = 1;
  // Bits 1 to 6 of the slot's act flags, one byte each.
  std::array<std::uint8_t, 6> act_flags{};
  std::uint8_t aux = 0;
  std::uint8_t act_flag_12 = 0;
  // Whether the scene lists the slot; the write enlists or delists it.
  std::uint8_t listed = 0;
  friend bool operator==(const SyncRecord&, const SyncRecord&) = default;
};

// A status application of the battle code.
struct StatusCall {
  std::uint64_t target = 0;
  std::optional<std::uint64_t> source;
  std::uint32_t kind = 0;
  std::array<std::int32_t, 2> value{};
  Bounds bounds;
};

struct PlayerEntry {
  ps2f::Vec4 position;
  std::uint32_t facing = 0;
  bool camera_flag = false;
  std::int32_t value = 0;
  std::int32_t mode = 1;
  std::optional<std::pair<std::int32_t, std::int32_t>> anchor;
  std::int32_t kind = 0;
};

struct MemberEntry {
  std::int32_t id = 0;
  ps2f::Vec4 position;
  std::uint32_t facing = 0;
  std::int32_t value = 0;
  std::int32_t mode = 0;
  std::shared_ptr<chara::Prop> model;
  std::int32_t kind = 0;
  std::uint32_t index = 0;
};

// A queued party order: member selector, value and mode (bits 16-31, 32-47, 48-63).
struct PartyOrder {
  std::uint16_t selector = 0;
  std::uint16_t value = 0;
  std::uint16_t mode = 0;
  ps2f::Vec4 reference;
  std::array<std::int32_t, 5> ids{};
  std::vector<std::uint32_t> markers;
};

// A battle note coming back from an event-party call; kind 6 is an arrival.
struct ActionNote {
  std::uint8_t kind = 0xFF;
  std::int32_t id = -1;
  std::optional<std::uint64_t> slot;
};

// The battle code's command to the world: a kind 0 to 38 and its fields.
struct BattleCommand {
  std::uint8_t kind = 0;
  std::uint8_t skip = 0;
  std::uint8_t flag = 0;
  std::uint8_t byte = 0;
  std::uint16_t half = 0;
  // Words 3 to 6: subject selector, explicit subject, source selector, explicit source.
  std::array<std::uint32_t, 8> words{};
  std::array<std::int32_t, 2> values{};
  ps2f::Vec4 position;
};

enum class PartyMotion : std::uint8_t { Add, Remove, Check, Place };

// A draw's fog: the area's colour and the alpha ramp between its near and far distances.
struct FogOverride {
  std::uint32_t colour = 0;
  std::uint32_t slope = 0, offset = 0, near_alpha = 0, far_alpha = 0;
  friend bool operator==(const FogOverride&, const FogOverride&) = default;
};

// What the world draws through the characters and the boss code: a body, a posed model,
// model nodes and the rest, by `what`, with the inputs the world computed for it.
struct BodyDraw {
  enum What : std::uint8_t {
    Body, PosedModel, ModelNodes, SpcBody, Kind0Body, Kind1Body, PosedChara, HeldItem, Creature, Kind4Body,
    AnimDrawIn, BossPicture, Wave
  };
  What what = Body;
  std::int16_t layer = 0;
  std::uint64_t slot = 0;
  std::uint32_t object = 0;
  std::uint32_t file = 0;
  std::optional<std::uint32_t> colour;
  std::optional<FogOverride> fog;
  // A lit draw carries its light set; a lit draw without one is lit by the area's own
  // set as it is, since the frame added no light to it.
  bool lit = false;
  std::optional<chara::LightSet> lights;
  ps2f::Mat4 matrix;
  std::uint32_t scale = 0x3F800000u;
  std::vector<std::uint32_t> nodes;
  bool node_hide = false;
  std::int32_t value = 0;
};

class CharaServices {
 public:
  virtual ~CharaServices() = default;
  virtual void event_camera_step(WorldState& world, const FollowPad& pad, std::array<std::uint16_t, 2> options);
  // The party roster's release of registered entry `index` (kept when `mode` is 1) and
  // its refresh of the present pairs.
  virtual void release_cast_entry(WorldState& world, std::size_t index, std::int32_t mode);
  virtual void mark_party_present(WorldState& world);
  // The party motion's operation with its argument over the world's party block: Add
  // joins a member, Remove dismisses by id or slot reference, Check prunes by the mask
  // `arg`; Place does nothing. The slots of the members whose records it settled go
  // through the scene's write-back. `answer` takes Add's slot.
  virtual std::vector<std::uint64_t> party_motion(WorldState& world, PartyMotion op, std::int32_t arg,
                                                  std::int32_t& answer);
  virtual std::expected<std::shared_ptr<chara::Prop>, std::string> load_prop(const ArchiveRef& assets,
                                                                             const std::string& file,
                                                                             const std::string& object);
  virtual std::optional<std::pair<std::string, std::uint32_t>> member_model_name(const WorldState& world,
                                                                                 std::int32_t id);
  // Whether the weapon file loaded (a failed load attaches nothing).
  virtual bool attach_hands(chara::Prop& model, const ArchiveRef& assets, const std::string& file,
                            std::uint32_t weapon_class);
  // A member's redress (host_members.cpp): the player's props made again for its
  // equipment, and a posed member's weapon models hung on its pose's hands.
  virtual void rebuild_player_props(WorldState& world);
  virtual void attach_arms(WorldState& world, std::uint64_t slot);
  virtual void draw(WorldState& world, const BodyDraw& draw, desktop::Layers& layers);
  // The members' records and world states the party operations settle. They belong to
  // world combat, which does not keep them yet: until then no member is found.
  virtual chara::MemberLookup& member_lookup(WorldState& world);
  // Who starts the walking party characters of an area's entries: the characters'
  // `WalkingPcStarter`, which has no disc sources yet.
  virtual chara::RowStarter* row_starter();
};

// The characters' services the world runs with: bodies loaded, dressed and drawn.
std::unique_ptr<CharaServices> make_chara_services();

}  // namespace tovel::world
