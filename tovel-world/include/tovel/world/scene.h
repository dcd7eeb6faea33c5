#pragma once
// The parts of world combat's state that the world's own frame reads and writes: the
// battle scene's slots as far as the world looks into them, the player slot, the follow
// and member records keyed by slot, the party's slots, the battle log, the boss fight's
// drawing lists, the weapon trails and the lists the world drains into the effect host.
// World combat fills them; the world only reads them in the order of its frame.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/area.h"
#include "tovel/world/cast.h"
#include "tovel/world/combat/boss_records.h"
#include "tovel/world/combat/fade.h"
#include "tovel/world/fx.h"
#include "tovel/world/chara/arms.h"
#include "tovel/world/chara/pose.h"
#include "tovel/world/lights.h"
#include "tovel/world/records.h"

namespace tovel::desktop {
class QrsFile;
}
namespace tovel::chara {
struct Prop;
}

namespace tovel::world {

// A screen polygon hung on a member (a held banner, a trail).
struct MemberAttachment {
  std::vector<PolygonPoint> points;
  float depth = 0;
};

// The world's own record of a character in the scene, and what its drawing reads.
// Where a member aims: set, four points and a value, as posted by entry and event code.
struct MemberAim {
  std::uint8_t flag = 0;
  std::array<ps2f::Vec4, 4> vectors{};
  std::uint32_t value = 0;
  friend bool operator==(const MemberAim&, const MemberAim&) = default;
};

// The override the player's control asks for in a frame: set, and its value.
struct MemberOverride {
  std::int32_t flag = 0;
  std::uint32_t value = 0;
  friend bool operator==(const MemberOverride&, const MemberOverride&) = default;
};

// The tint the action step lays over a member each frame: its strength and 24-bit colour.
struct MemberTint {
  std::uint8_t alpha = 0;
  std::uint32_t colour = 0;
  friend bool operator==(const MemberTint&, const MemberTint&) = default;
};

// How a member looks this frame as its condition and the camera make it: a percentage
// (console float) and a 24-bit colour.
struct MemberLook {
  std::uint32_t percent = 0;
  std::uint32_t colour = 0;
  friend bool operator==(const MemberLook&, const MemberLook&) = default;
};

// One clip event a body's last advance passed: its two words, low bytes first.
using MemberEvent = std::array<std::uint8_t, 8>;

struct MemberRecord {
  // The sync byte the sync records carry and bring back (the record's first byte); the
  // camera's approach to the member takes it as its flag.
  std::uint8_t flag = 0;
  // The state word, what the record was built for (2 a party character, 3 the magic
  // circle, 4 a gimmick, 6 a boss's part), and the id word (the character's id, or the
  // gimmick's kind).
  std::uint32_t kind = 0;
  std::uint32_t sub_id = 0;
  // Kind 0 is drawn while this is not 0.
  std::uint32_t draw_value = 0;
  std::uint8_t model_flag = 0;
  // Bit 18 hides the body's nodes.
  std::uint32_t draw_flags = 0;
  std::array<std::uint32_t, 2> shades{};
  std::array<std::uint32_t, 2> values{};
  // 2: nothing is held.
  std::uint8_t held_item = 2;
  std::uint8_t shade_byte = 128;
  // The light query value of kind 6.
  std::int32_t extra = 0;
  std::uint8_t has_body = 0;
  // The display byte the event script's `trans` sets.
  std::uint8_t display = 0;
  std::uint32_t colour = 0xFFFFFFFFu;
  // The character's opacity (ps2f): its body and what it holds are drawn at it, and what
  // it holds not at all (nor its shadows) once it is 0.
  std::uint32_t alpha = 0x3F800000u;
  ps2f::Mat4 body_matrix;
  std::vector<MemberAttachment> attachments;
  // What the hosts change (host_members.cpp): the member's shared body (with the weapon
  // on its hands) and the pose it is drawn in, whether it is posed, and the two fields
  // and the value the event host sets.
  std::shared_ptr<const chara::Prop> model;
  std::optional<chara::Pose> pose;
  bool posed = false;
  std::array<std::int16_t, 2> host_fields{};
  std::int32_t host_value = 0;
  // World combat's marks of the frame, cleared before the combat characters step.
  std::array<std::int32_t, 2> frame_marks{};
  std::uint8_t frame_flag = 0;
  std::int32_t frame_value = 0;
  std::optional<std::uint8_t> frame_tag;
  // The two aims the stage's posted commands set, the member's position the second one
  // takes, and the update flag they raise.
  std::array<MemberAim, 2> aims{};
  ps2f::Vec4 position;
  // The member's angles about x, y and z, written with its position.
  ps2f::Vec4 rotation;
  MemberOverride override_pair;
  std::uint8_t update = 0;
  // The camera's approach to the member: its two parameters and the two draw factors the
  // player's point move leaves.
  std::array<std::uint32_t, 2> approach{};
  std::array<std::uint32_t, 2> draw_factors{};
  // The second body: its model (a prop record's, none for most) and its pose, present
  // only while it plays an object of that model.
  std::shared_ptr<const chara::Prop> second_model;
  std::optional<chara::Pose> second_pose;
  // The clip events the last advance of each body passed.
  std::vector<MemberEvent> events;
  std::vector<MemberEvent> second_events;
  // A pair of floats for each part of the gimmick the record's entry is drawn as.
  std::vector<std::array<std::uint32_t, 2>> float_pairs;
  // The action step's tint and the weapon in the member's hands.
  std::optional<MemberTint> tint;
  // A boss part's record: the 64-byte block and the 32-bit value its body hands its model
  // each frame.
  std::array<std::uint8_t, 64> part_block{};
  std::uint32_t part_value = 0;
  std::optional<chara::Arms> arms;
  // The right hand's matrix the action step leaves for the frame, and the look battle
  // code asks for in one frame.
  std::optional<ps2f::Mat4> hand_matrix;
  std::optional<MemberLook> look;
  static constexpr std::uint32_t kNodeHide = 1u << 18;

  // A record of `model` playing the object `object` names, standing at `position` turned
  // by `rotation` (x, y and z angles), built for the state and id words, with the two
  // camera-approach parameters. A name the model lacks falls back to the model's first
  // object; none when that has no name either.
  static std::optional<MemberRecord> make(std::shared_ptr<const chara::Prop> model, std::string_view object,
                                          std::int32_t state, std::int32_t id, const ps2f::Vec4& position,
                                          const ps2f::Vec4& rotation, std::array<std::uint32_t, 2> approach);
};

struct BattleLogRecord {
  std::uint8_t kind = 0;
  // The payload's byte 16.
  std::uint8_t code = 0;
};

// A world request of world combat's list: a kind and its payload.
struct WorldRequest {
  std::uint8_t kind = 0;
  std::int64_t value = 0;
  std::uint64_t slot = 0;
  ps2f::Vec4 position;
  friend bool operator==(const WorldRequest&, const WorldRequest&) = default;
};

// A pending symbol effect: where, the owner's word, its type and value.
struct PendingSymbol {
  ps2f::Vec4 position;
  std::uint64_t word = 0;
  std::uint16_t type = 0;
  std::uint32_t value = 0;
};

struct TrailVertex {
  ps2f::Vec4 position;
  std::uint32_t colour = 0;
};
using TrailQuad = std::array<TrailVertex, 4>;

// A segment of a slash line, or a section of a ribbon.
struct SlashSection {
  std::array<ps2f::Vec4, 2> points{};
  std::array<std::uint32_t, 2> colours{};
  std::uint8_t visible = 1;
};
struct SlashGroup {
  std::vector<SlashSection> segments;
  std::vector<SlashSection> ribbon;
};

// The special character's two bodies.
struct SpecialBody {
  std::uint8_t visible = 0;
  std::array<std::uint32_t, 2> shades{};
};
struct SpecialChara {
  std::array<SpecialBody, 2> bodies{};
};

// The boss's loaded files and lists.
struct BossData {
  std::vector<std::shared_ptr<const desktop::QrsFile>> files;
  // Per object of the first file, the node list its body draws; none without a table.
  std::optional<std::map<std::uint32_t, std::vector<std::uint32_t>>> node_lists;
  std::vector<std::vector<std::uint32_t>> object_lists;
};

struct BossInstance {
  std::uint32_t kind = 0;
  std::uint32_t object = 0;
  std::uint32_t file = 0;
  ps2f::Vec4 translation, rotation, scale;
  std::uint32_t colour = 0xFFFFFFFFu;
  // A percent, a console float.
  std::uint32_t transparency = 0;
};

struct BossObject {
  std::uint8_t kind = 0;
  std::uint8_t flag = 0;
  std::uint16_t layer = 0;
  std::uint32_t object = 0;
  ps2f::Mat4 matrix;
  std::uint32_t scale = 0x3F800000u;
  std::uint8_t colour_flag = 0;
  std::uint32_t colour = 0;
  std::array<std::uint8_t, 2> draw{};
  std::uint64_t slot = 0;
  std::int32_t value = 0;
};

struct WaveObject {
  std::uint32_t matrix_type = 0;
  std::int32_t value = 0;
  std::array<ps2f::Vec4, 2> vectors{};
  std::uint32_t draw_value = 0;
};

struct BossFill {
  std::int32_t flag = 0;
  std::uint32_t size = 0, angle = 0, colour = 0;
};

struct BossPolygon {
  std::vector<PolygonPoint> points;
  float depth = 0;
};

// A pending notice for the area, 16 bytes with the tag first.
struct AreaNotice {
  std::uint8_t tag = 0;
  std::uint8_t byte = 0;
  std::array<std::uint8_t, 14> rest{};
};

struct BossFight {
  std::shared_ptr<const BossData> data;
  // What the frame's snapshot shows the effect host of the fight.
  BossStatus status;
  std::array<std::uint8_t, 24> block{};
  BossArena arena;
  std::uint8_t notice_flag = 0;
  std::vector<std::uint8_t> pending_bytes;
  std::vector<AreaNotice> pending_notices;
  BossFill fill;
  std::uint8_t model_hide = 0;
  std::uint8_t flash = 0;
  // The 2-D animation: shown while bit 0 is set, on its layer.
  std::optional<std::uint32_t> anim_show;
  std::int16_t anim_layer = 0;
  std::vector<BossInstance> instances;
  std::vector<BossObject> objects;
  std::vector<WaveObject> waves;
  BossPolygon polygon;
  // The flashes and the like that fade out (combat/fade.h).
  std::vector<FadingObject> fading;

  // What the boss's commands and body leave (combat/boss.h): copies live until they fade,
  // wave marks and draw items for one frame; the polygon above is the ribbon's strip.
  std::vector<ModelCopy> model_copies;
  std::vector<WaveMark> wave_marks;
  std::vector<BossDraw> draws;
  std::vector<std::uint64_t> model_slots, part_slots;
  std::vector<std::pair<std::uint64_t, std::uint8_t>> pairs;
  std::vector<std::uint8_t> byte_list;
  std::vector<NodeOverride> node_overrides;
  std::optional<LayerAnim> layer_anim;
  ScreenFx screen;
  std::optional<SwayItem> sway_item;
  ScreenFxOutput screen_output;
  SwayState sway;
  // The view values the step hands boss code, their sway fields the sway's after the
  // frame's first application.
  battle::BattleView view;
  BossRibbon ribbon;
  std::optional<ViewOverride> view_override;
  std::shared_ptr<const BossFiles> files;
  std::map<std::uint64_t, std::uint32_t> part_values;
  std::uint64_t boss_slot = 0;
  ps2f::Vec4 start_point;
  // This frame's (transparency, colour) of the boss model.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> boss_tint;
  HitEntryShape hit_entry;
  std::int32_t boss_number = 0;
  // The boss context between the fight's calls.
  BossCameraRecord camera;
  std::uint8_t ended = 0;
  std::uint8_t layer_played = 0;
  std::uint8_t flag_24 = 0;

  // Made, moved and destroyed in combat/state.cpp beside the combat state that holds the
  // fight, so its many lists' code is generated once (every field carries its start
  // value); its copies stay here.
  BossFight();
  BossFight(const BossFight&) = default;
  BossFight(BossFight&&) noexcept;
  BossFight& operator=(const BossFight&) = default;
  BossFight& operator=(BossFight&&) noexcept;
  ~BossFight();
};

// The entry camera's preset: its name and the shared file when it loaded.
struct CameraPreset {
  std::string name;
  std::shared_ptr<const desktop::QrsFile> file;
};

}  // namespace tovel::world
