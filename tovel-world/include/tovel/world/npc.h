#pragma once
// The towns' merchants: built from rows of the volume's people table, placed at the
// area's merchant dummies, registered in the hit set, and posed each frame by the clip
// controllers that events drive. Also the people-table row copy, file names cut at their
// dot, the NPC request queue and the actor commands on NPCs.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/battle/camera.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/volume.h"
#include "tovel/world/chara/hits.h"

namespace tovel {
struct qrNpcTable;
}
namespace tovel::desktop {
class QrsFile;
}

namespace tovel::world {

template <class T>
using Made = std::expected<T, std::string>;

using QrsShare = std::shared_ptr<const desktop::QrsFile>;

// An owned copy of one people-table row.
struct NpcRow {
  // The last is the model file name.
  std::array<std::string, 4> texts;
  std::optional<std::vector<std::uint8_t>> bytes;
  std::int32_t row = 0;
  ps2f::Vec4 placement;
  std::array<std::int32_t, 2> values{};
  std::int32_t npc_number = 0;
  std::int16_t half = 0;
  // The shop byte: 11 and 10 mark the two merchant classes.
  std::uint8_t byte = 0;
};

// Row n of the rows; "npcTbl row {}" past them.
Made<NpcRow> chara_row(std::span<const qrNpcTable> rows, std::int32_t n);
// Row n of the volume's people table.
Made<NpcRow> chara_row(Volume volume, std::int32_t n);

// The text up to its first '.', ASCII capitals lowered; the whole text without a dot.
std::string name_before_dot(std::string_view text);

// The area dummy that places a merchant of NPC number n.
std::optional<std::string> merchant_dummy_name(std::int32_t n);

struct MerchantClips {
  std::string_view idle, action, reaction;
};
inline constexpr std::array<MerchantClips, 4> kMerchantClips{{
    {"ANM_ctr1nut0", "ANM_ctr1act0", "ANM_ctr1act2"},
    {"ANM_ctr2nut0", "ANM_ctr2act0", "ANM_ctr2act2"},
    {"ANM_ctr3nut0", "ANM_ctr3act0", "ANM_ctr3act2"},
    {"ANM_ctr4nut0", "ANM_ctr4act0", "ANM_ctr4act2"},
}};
// The clip set of NPC n given the area's merchant set number; none for an NPC whose
// clips were never ported.
std::optional<std::size_t> merchant_clip_set(std::int32_t n, std::int32_t set_number);

// x, y, angle in radians and a fourth value, console floats.
struct NpcPlacement {
  std::uint32_t x = 0, y = 0, angle = 0, fourth = 0;
  friend bool operator==(const NpcPlacement&, const NpcPlacement&) = default;
};
struct NamedPlacement {
  std::string name;
  NpcPlacement placement;
};
// A merchant dummy of the area: where it stands and its placement.
struct MerchantDummy {
  ps2f::Vec4 position;
  NpcPlacement placement;
};
// The area's dummy lookup; its error text is passed on as it is.
using DummyLookup = std::function<Made<MerchantDummy>(std::string_view name)>;

struct NpcClip {
  // Into the model's animations; -1 none.
  std::int32_t index = -1;
  // 8.8 fixed point frames.
  std::uint32_t time = 0;
  // 256 is 1.0.
  std::uint32_t speed = 256;
  std::uint32_t event_value = 0;
};

// The blend weights and shown flag the walker hands its pose.
struct NpcPose {
  std::array<std::uint32_t, 2> weights{};
  bool shown = false;
};

// Notes the walker leaves for the cast.
enum class NpcNote : std::uint8_t { Start = 0, ActionBegun = 1, ActionDone = 2 };

struct NpcWalker {
  QrsShare model;
  NpcClip clip;
  ps2f::Vec4 position;
  // Position minus the player's, x and y wrapped.
  ps2f::Vec4 offset;
  std::uint8_t on_ground = 0;
  std::int32_t ground_frames = 0;
  // Radians.
  std::uint32_t heading = 0, home_heading = 0, target_heading = 0;
  NpcPlacement placement;
  std::int32_t npc_number = 0;
  bool talkable = false;
  bool hold = false;
  bool keep_mode = false;
  std::int32_t mode = 0, step = 0, frames = 0;
  std::vector<NpcNote> notes;
  std::string idle_clip, action_clip, reaction_clip;
  // The clips' animation numbers in the model; -1 when the model lacks one.
  std::int32_t idle_index = -1, action_index = -1, reaction_index = -1;
  // 0 idle, 2 reaction.
  std::int32_t clip_kind = 0;
  // 0.0 to 1.0.
  std::uint32_t weight = 0x3F800000u;
  NpcRow row;
  chara::HitEntry hit;
  chara::WalkerView view;
  chara::WalkerFade fade;
  NpcPose pose;
  std::uint8_t volume = 0;
  std::uint8_t near = 0, in_view = 0, animated = 0, fade_result = 0;
  bool hidden = false;
};

// What building a merchant needs besides its row and model.
struct MerchantSite {
  chara::HitSet& hits;
  std::int32_t set_number = 0;
  ps2f::Vec4 player;
  // 0 for the first volume.
  std::uint8_t volume = 0;
};

Made<NpcWalker> build_merchant(const NpcRow& row, QrsShare model, const MerchantDummy& dummy,
                               const NpcPlacement& placement, const MerchantSite& site);
// At the area's dummy for the NPC number; the placement list's entry of that name wins.
Made<NpcWalker> place_merchant(const NpcRow& row, QrsShare model, const DummyLookup& dummies,
                               std::vector<NamedPlacement>& placements, const MerchantSite& site);
// At the origin from the row's own model file, loaded through `load`.
using ModelLoader = std::function<Made<QrsShare>(std::string_view file)>;
Made<NpcWalker> make_merchant_at_origin(const ModelLoader& load, const NpcRow& row, const MerchantSite& site,
                                        const std::optional<NpcPlacement>& placement);

// One frame's view of the area for the walkers.
struct NpcFrame {
  const battle::Camera& camera;
  chara::HitSet& hits;
  chara::WalkerSteps& steps;
  ps2f::Vec4 player;
};

struct NpcPoseResult {
  std::uint8_t near = 0, in_view = 0, animated = 0, fade = 0;
  friend bool operator==(const NpcPoseResult&, const NpcPoseResult&) = default;
};

NpcPoseResult npc_pose_update(NpcWalker& walker, const NpcFrame& frame);
// The view step, the pose update, and the hit entry's removal once the walker is hidden.
NpcPoseResult npc_walker_frame(NpcWalker& walker, const NpcFrame& frame);

// The clip controllers; true when the merchant is done and is to be hidden.
bool merchant_act_step(NpcWalker& walker);
bool merchant_idle_step(NpcWalker& walker);
bool merchant_dismiss_step(NpcWalker& walker);

// The cast's side of the NPC request queue.
class NpcRequests {
 public:
  virtual ~NpcRequests() = default;
  // Requests are carried out at once while set.
  virtual bool immediate() const = 0;
  virtual void apply_now(std::uint64_t word) = 0;
  virtual void queue(std::uint32_t low, std::uint16_t high) = 0;
};

// Accepts kinds 3 and 4 for a row word with bit 15 clear whose row makes a merchant of
// class 0 or 1.
bool queue_npc_request(NpcRequests& cast, std::span<const qrNpcTable> rows, std::uint8_t volume, std::int32_t kind,
                       std::uint16_t row_word, std::uint16_t value, std::uint16_t extra);

// An actor command: its kind, then four 16-bit values.
struct ActorCommand {
  std::uint16_t kind = 0;
  std::array<std::int16_t, 4> v{};
};
// Face (8), Turn (7) and, for NPCs 29 and 158, Act (0); whether it applied.
bool npc_actor_command(NpcWalker& walker, const ActorCommand& command, const std::optional<ps2f::Vec4>& point);

// Towns 0 to 5.
constexpr bool is_town_number(std::uint32_t n) { return n < 6; }

}  // namespace tovel::world
