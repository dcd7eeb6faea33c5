#pragma once
// The world's services for battle code. Battle code reaches the world only through these
// interfaces; world combat implements them for one call at a time and drops them after.
// Results named as floats are console float bit patterns.
//
// An operation a world does not supply answers what a slot without a world-side record
// answers: nothing done, 0, an empty list, (false, 0), none. The geometric ones answer the
// point unchanged (a world that does not wrap).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/battle/geometry.h"
#include "tovel/battle/note.h"
#include "tovel/battle/party_ai.h"
#include "tovel/battle/refresh.h"
#include "tovel/battle/tables.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

// The id a registered volume goes under: 0 for the player, the slot plus 4096 otherwise.
constexpr std::uint32_t volume_id(Slot slot, bool player) {
  return player ? 0u : static_cast<std::uint32_t>(slot + 4096);
}
// The ride keeps its own volume under this id.
inline constexpr std::uint32_t kRideVolumeId = 0xFFFF;

// A named marker of a gimmick's body: whether it was found and its word.
struct PropMarker {
  bool found = false;
  std::uint16_t marker = 0;
  friend bool operator==(const PropMarker&, const PropMarker&) = default;
};

// One animation event of a body's last advance.
using BodyEvent = std::array<std::uint8_t, 8>;

// What one step along the area's route graph hands back.
struct RouteStep {
  ps2f::Vec4 position;
  std::array<std::uint8_t, 48> state{};
  std::uint64_t word = 0;
  std::uint16_t half = 0;
  std::uint32_t value = 0;
};

// A command a battle character's control hands its stage: a kind and the kind's payload.
// Kind 1 reads `word64` and `vector`; kind 16 its two points and the word as the hit
// mask; the others the value (a skill for the action kinds), the word, the slot and the
// further words, of which the first two are a target's flag or tag and its slot.
struct StageCommand {
  std::uint16_t kind = 0;
  std::uint16_t value = 0;
  std::uint32_t word = 0;
  Slot slot = 0;
  std::array<std::uint64_t, 4> words{};
  std::uint64_t word64 = 0;
  ps2f::Vec4 vector, from, to;
  friend bool operator==(const StageCommand&, const StageCommand&) = default;
};

// A command whose payload is two points (a route step's from and to) carries each as a
// 16-byte block of its words, its four console floats lowest first.
inline void put_point_blocks(StageCommand& command, const ps2f::Vec4& first, const ps2f::Vec4& second) {
  const auto put = [&](std::size_t at, const ps2f::Vec4& p) {
    command.words[at] = std::uint64_t{p.x} | std::uint64_t{p.y} << 32;
    command.words[at + 1] = std::uint64_t{p.z} | std::uint64_t{p.w} << 32;
  };
  put(0, first);
  put(2, second);
}

// A party-chat event: its code (-2 when the note concerns no chat) and four words whose
// meaning the code gives; the last names the member who speaks.
struct ChatEvent {
  static constexpr std::int64_t kNone = -2;
  std::int64_t event = kNone;
  std::array<std::uint64_t, 4> words{};
  friend bool operator==(const ChatEvent&, const ChatEvent&) = default;
};

// What entry and event code post to the world: the stage's head, four vectors and a last
// value; kind 0 carries a battle note.
struct PostedCommand {
  StageCommand head;
  std::array<ps2f::Vec4, 4> vectors{};
  std::uint32_t last = 0;
  std::optional<BattleNote> note;
  friend bool operator==(const PostedCommand&, const PostedCommand&) = default;
};

// The base: wrap geometry, ground and ray queries, hit volumes, camera tests and the
// party's world bodies (slots 0 to 18).
class BattleWorld {
 public:
  // 0: the point's offset from the reference position, the short way across the field.
  virtual ps2f::Vec4 near_point(const ps2f::Vec4& point) const { return point; }
  // 1: the inverse: an offset back to the point nearest the reference position.
  virtual ps2f::Vec4 wrap_point(const ps2f::Vec4& offset) const { return offset; }
  // 0 then 1 for many points at once, each replaced by wrap_point(near_point(point)): a
  // magic circle keeps its whole ring near in one call, which a world may answer without
  // a call a point.
  virtual void keep_near_each(std::span<ps2f::Vec4> points) const;
  // 2: the ground height under the point.
  virtual std::uint32_t ground_height(const ps2f::Vec4& point, std::uint32_t /*mask*/) { return point.z; }
  // 3: the ground kind word of the last ground query.
  virtual std::uint32_t ground_kind() { return 0; }
  // 4: the distance to the first hit on the segment, -1.0 on a miss.
  virtual std::uint32_t ray_distance(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask, bool flag);
  // 5: moves the volume through the meshes: bit 0 a wall stopped it, bit 1 ground found.
  virtual std::uint32_t move_volume(Slot /*slot*/, HitVolume& /*volume*/) { return 0; }
  // 6: the wall word of the last volume move.
  virtual std::uint32_t wall_word() { return 0; }
  // 7: registers (on) or unregisters the volume.
  virtual void set_volume(Slot /*slot*/, HitVolume& volume, bool on) { volume.registered = on ? 1 : 0; }
  // 8: refreshes a registered volume's entry.
  virtual void update_volume(Slot /*slot*/, const HitVolume& /*volume*/) {}
  // 9: whether the point lies within the 16-bit angle of the camera's view.
  virtual bool in_camera_arc(const ps2f::Vec4& /*point*/, std::uint16_t /*angle*/) { return false; }
  // 10: how far the camera lets the point come: 0 to 1.0.
  virtual std::uint32_t camera_approach(const ps2f::Vec4& point, std::uint32_t a, std::uint32_t b, std::uint32_t far,
                                        std::uint32_t near);
  // 11 to 17: the party's world bodies by slot.
  virtual void rebuild_member_record(Slot /*slot*/, std::int32_t /*chara*/) {}
  virtual void set_member_object(Slot /*slot*/, bool /*second*/, std::span<const std::uint8_t> /*name*/) {}
  virtual std::uint16_t body_state(Slot /*slot*/, bool /*second*/) { return 0; }
  virtual std::uint8_t advance_member_pose(Slot /*slot*/, bool /*second*/, std::uint32_t /*speed*/) { return 0; }
  // Appends the clip events of the body's frame to `out`, which the caller keeps from
  // frame to frame.
  virtual void body_list(Slot /*slot*/, bool /*second*/, std::vector<BodyEvent>& /*out*/) {}
  virtual PropMarker prop_marker(Slot /*slot*/, std::span<const std::uint8_t> /*name*/) { return {}; }
  virtual std::optional<ps2f::Mat4> member_matrix(Slot /*slot*/) { return std::nullopt; }
  // 18: whether the record is one of the party AI's members.
  virtual bool is_ai_member(const MemberAi& /*member*/) const { return false; }
  // The angles the world's camera is seen under (pitch, 0, yaw, 0); none without a camera.
  virtual ps2f::Vec4 view_angles() const { return {}; }

 protected:
  ~BattleWorld() = default;
};

// The base with the entry step's two operations (19, 20).
class EntryWorld : public virtual BattleWorld {
 public:
  // 19: within 0x3000 of the camera's view and nearer than 2000.0 to its eye.
  virtual bool on_screen(const ps2f::Vec4& /*point*/) { return false; }
  // 20: carries out one posted command.
  virtual void post_command(Slot /*slot*/, const PostedCommand& /*command*/, const FrameInfo& /*frame*/) {}
  // 21: whether a gimmick at the point is within the listener's 0x3000 and so sends its
  // own sounds.
  virtual bool near_listener(const ps2f::Vec4& /*point*/) { return false; }

 protected:
  ~EntryWorld() = default;
};

// The base with the character step's five operations (19 to 23).
class MemberWorld : public virtual BattleWorld {
 public:
  static constexpr std::size_t kFlagRecord = 12;
  // 19: the context's flag record.
  virtual std::array<std::uint8_t, kFlagRecord> flag_record() const { return {}; }
  // 20: the context's queued bytes.
  virtual std::span<const std::uint8_t> queued_bytes() const { return {}; }
  // 21: one step along the route graph; its result byte, 0 without a graph.
  virtual std::uint8_t route_step(RouteStep& out, std::uint16_t& half, const ps2f::Vec4& from, const ps2f::Vec4& to);
  // 22: a route point; (0, 0, 0, 1.0) for an index with bit 15 set, past the list or
  // without a graph.
  virtual ps2f::Vec4 route_point(std::uint16_t index) const;
  // 23: a node's point; (0, 0, 0, 1.0) without a graph.
  virtual ps2f::Vec4 route_node(std::int32_t index) const;

 protected:
  ~MemberWorld() = default;
};

// The host side of a battle character's motion.
class Stage {
 public:
  virtual std::uint32_t act(const StageCommand& command, const FrameInfo& frame) = 0;
  virtual ps2f::Vec4 near_point(const ps2f::Vec4& point) const = 0;
  virtual std::uint32_t act_in_frame(const StageCommand& command, const FrameInfo& frame) = 0;
  virtual Bytes chara_name(Slot slot) const = 0;
  virtual std::uint32_t member_value(std::size_t /*index*/) const { return 0; }

 protected:
  ~Stage() = default;
};

// The stage of a call that has no world behind it: nothing acts, points stay, names come
// from the tables.
class NoWorldStage final : public Stage {
 public:
  using Namer = Bytes (*)(Slot);
  explicit NoWorldStage(Namer namer = nullptr) : namer_(namer) {}
  std::uint32_t act(const StageCommand&, const FrameInfo&) override { return 0; }
  ps2f::Vec4 near_point(const ps2f::Vec4& point) const override { return point; }
  std::uint32_t act_in_frame(const StageCommand&, const FrameInfo&) override { return 0; }
  Bytes chara_name(Slot slot) const override { return namer_ ? namer_(slot) : Bytes{}; }

 private:
  Namer namer_;
};

// What party chat and the party AI see of the world.
class AiWorld {
 public:
  virtual std::uint32_t request(const StageCommand& command, const FrameInfo& frame) = 0;
  virtual ps2f::Vec4 wrap_near(const ps2f::Vec4& point) const = 0;
  // Party-chat kinds go to party chat, the others to `request`.
  virtual std::uint32_t chat_request(const StageCommand& command, const FrameInfo& frame) = 0;
  virtual Bytes chara_name(Slot slot) const = 0;
  // A slot's count of flagged skills; 0 out of range.
  virtual std::uint32_t skill_flag_count(std::size_t /*index*/) const { return 0; }

 protected:
  ~AiWorld() = default;
};

// The wrap geometry alone, for the boss step.
class FieldWrap {
 public:
  virtual ps2f::Vec4 near_point(const ps2f::Vec4& point) const = 0;
  virtual ps2f::Vec4 wrap_point(const ps2f::Vec4& offset) const = 0;

 protected:
  ~FieldWrap() = default;
};

// A field that does not wrap: both answer the point.
class IdentityWrap final : public FieldWrap {
 public:
  ps2f::Vec4 near_point(const ps2f::Vec4& point) const override { return point; }
  ps2f::Vec4 wrap_point(const ps2f::Vec4& offset) const override { return offset; }
};

// A field wrapping in a box about a reference position.
class BoxWrap final : public FieldWrap {
 public:
  BoxWrap(const FieldBounds& box, const ps2f::Vec4& reference) : box_(box), reference_(reference) {}
  ps2f::Vec4 near_point(const ps2f::Vec4& point) const override;
  ps2f::Vec4 wrap_point(const ps2f::Vec4& offset) const override;

 private:
  FieldBounds box_;
  ps2f::Vec4 reference_;
};

struct EntryChains;
// The entry routines' context; the world builds it.
struct EntryCx;
struct EntryPlacement;
// A spawned foe's body and state, and a field object's (entry_object.h).
struct FoeBuild;
struct ObjectBuild;

// The host of the entry chains: one frame of a chain-0 foe or chain-2 object (true to
// remove it), and the builders of a foe whose race has none and of an object the gimmick
// code does not build. The world's default steps nothing, builds a foe with the default
// foe builder and an object from its kind's gimmick row (entry_object.cpp).
class EntryObject {
 public:
  virtual bool step_foe(EntryChains& /*chains*/, EntryCx& /*cx*/, Slot /*slot*/) { return false; }
  virtual bool step_object(EntryChains& /*chains*/, EntryCx& /*cx*/, Slot /*slot*/) { return false; }
  virtual FoeBuild make_foe(EntryCx& cx, std::uint32_t race, const EntryPlacement& placement, Slot slot);
  virtual ObjectBuild make_object(EntryCx& cx, const EntryPlacement& placement, Slot slot);

 protected:
  ~EntryObject() = default;
};

class DefaultEntryObject final : public EntryObject {};

}  // namespace tovel::battle
