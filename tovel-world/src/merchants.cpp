/*
 * Builds the merchant characters from table rows and then drives them frame by frame. A row's
 * number picks its marker and its clip set; build_merchant settles the walker on the ground,
 * registers its hit body and fills in its clips. Each frame npc_walker_frame runs the view step
 * and then npc_pose_update, which chooses one of three step functions by number and volume before
 * animating. Those functions share the walker's mode, step, frames and weight, and step 0 marks
 * the entry into most modes, so whoever changes the mode has to reset the step as well. A step
 * function that returns true ends the walker: it is hidden and its body is taken out of the hit
 * set.
 */
#include <fmt/format.h>

#include <algorithm>
#include <bit>

#include "tovel/battle/geometry.h"
#include "tovel/data/battle_tables.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/npc.h"
#include "tovel/world/systems/geometry.h"

namespace tovel::world {
namespace {

constexpr std::uint32_t kMerchantWeightStep = 0x3CA3D70Au;  // 0.02
constexpr std::uint32_t kMerchantNear = 0x458FC000u;        // 4600.0
constexpr std::uint32_t kMerchantRadius = 0x420C0000u;      // 35.0
constexpr std::uint32_t kMerchantHeight = 0x42F00000u;      // 120.0
constexpr std::uint16_t kMerchantViewArc = 0x3000;
// The clip time past which a turn's reaction clip has played out.
constexpr std::uint32_t kMerchantTurnDone = 0x77FF;

std::uint32_t float_bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Gives -1 for a clip the model lacks, which switch_clip accepts.
std::int32_t clip_of(const desktop::QrsFile& model, std::string_view name) {
  const auto at = model.find(name);
  return at ? static_cast<std::int32_t>(*at) : -1;
}

// With a missing clip (-1) the current one stays, but its time restarts and the new kind is
// recorded. Modes that wait for the clip time to run out therefore still finish.
void switch_clip(NpcWalker& w, std::int32_t index, std::int32_t kind) {
  if (index >= 0) w.clip.index = index;
  w.clip.time = 0;
  w.clip_kind = kind;
}
void to_idle(NpcWalker& w) { switch_clip(w, w.idle_index, 0); }
void to_reaction(NpcWalker& w) { switch_clip(w, w.reaction_index, 2); }

// From full weight this reaches 0 in about 50 calls (1 / 0.02) and then stays there, never going
// negative.
void fade_out_weight(NpcWalker& w) {
  w.weight = ps2f::sub(w.weight, kMerchantWeightStep);
  if (ps2f::lt(w.weight, 0)) w.weight = 0;
}

}  // namespace

// A row number outside the table comes back as an error and never indexes it.
Made<NpcRow> chara_row(std::span<const qrNpcTable> rows, std::int32_t n) {
  if (n < 0 || static_cast<std::size_t>(n) >= rows.size()) return std::unexpected(fmt::format("npcTbl row {}", n));
  const qrNpcTable& r = rows[static_cast<std::size_t>(n)];
  NpcRow row;
  // The console row keeps its kind, palette and clip names beside the model file name,
  // which comes last here as the merchants read it.
  if (r.entry.func) row.texts[0] = std::string(entry_func_name(*r.entry.func));
  row.texts[1] = std::string(r.entry.clut);
  if (r.entry.anm && !r.entry.anm->empty()) row.texts[2] = std::string(r.entry.anm->front());
  // make_merchant_at_origin reads its model name from this last text.
  if (r.e0) row.texts[3] = std::string(*r.e0);
  row.row = n;
  // The floats are kept as bit patterns because the walker's arithmetic works on ps2f words.
  row.placement = {float_bits(r.e2), float_bits(r.e3), 0, 0};
  row.values = {static_cast<std::int32_t>(r.e4), static_cast<std::int32_t>(r.e5)};
  row.npc_number = r.e6;
  row.half = static_cast<std::int16_t>(r.e7);
  row.byte = static_cast<std::uint8_t>(r.e8);
  return row;
}

Made<NpcRow> chara_row(Volume volume, std::int32_t n) { return chara_row(store::battle(volume).npcs, n); }

std::string name_before_dot(std::string_view text) {
  // Without a dot, find gives npos and the minimum falls back to the whole text. "Abc.QRS" gives
  // "abc".
  std::string out(text.substr(0, std::min(text.find('.'), text.size())));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Numbers 5 to 28 repeat in groups of six: 13 gives (13 - 5) % 6 = 2, so DMY_merchant3. Numbers 29
// and 158 have no name here, so place_merchant fails for them.
std::optional<std::string> merchant_dummy_name(std::int32_t n) {
  static constexpr std::array<int, 5> kFirst = {1, 4, 3, 2, 5};
  static constexpr std::array<int, 6> kLater = {1, 4, 3, 2, 5, 6};
  if (n >= 0 && n <= 4) return fmt::format("DMY_merchant{}", kFirst[static_cast<std::size_t>(n)]);
  if (n >= 5 && n <= 28) return fmt::format("DMY_merchant{}", kLater[static_cast<std::size_t>((n - 5) % 6)]);
  if (n == 175 || n == 176 || n == 178) return "DMY_marker_ev04";
  if (n == 177) return "DMY_marker_ev01";
  if (n == 179) return "DMY_marker_ev02";
  return std::nullopt;
}

// The order decides. 29 and 158 have fixed sets, then a site's set number from 0 to 3 wins over
// the merchant's own number. Only without one do 23 and 24 give set 1, 25 and 26 set 2, and 27 and
// 28 set 3.
std::optional<std::size_t> merchant_clip_set(std::int32_t n, std::int32_t set_number) {
  if (n == 29) return 0;
  if (n == 158) return 1;
  if (set_number >= 0 && set_number < 4) return static_cast<std::size_t>(set_number);
  if (n >= 23 && n <= 28) return static_cast<std::size_t>(1 + (n - 23) / 2);
  if (n == 179) return 1;
  return std::nullopt;
}

// Every failure returns before add_body, so a merchant that could not be built leaves nothing in
// the hit set. Only the idle clip is required; the action and reaction clips may be missing.
Made<NpcWalker> build_merchant(const NpcRow& row, QrsShare model, const MerchantDummy& dummy,
                               const NpcPlacement& placement, const MerchantSite& site) {
  // 1-2. The clip set, and its idle clip in the model.
  const auto set = merchant_clip_set(row.npc_number, site.set_number);
  if (!set) return std::unexpected(fmt::format("merchant {}: not ported", row.npc_number));
  const MerchantClips& clips = kMerchantClips[*set];
  if (!model) return std::unexpected(std::string(clips.idle));
  const std::int32_t idle = clip_of(*model, clips.idle);
  if (idle < 0) return std::unexpected(std::string(clips.idle));

  NpcWalker w;
  w.volume = site.volume;
  w.position = dummy.position;
  // 3. Settle on the hit meshes.
  w.position.z = site.hits.move_point(w.position, chara::kWalkMask);
  // 4. The hit entry.
  w.hit.position = w.position;
  w.hit.radius = kMerchantRadius;
  w.hit.centre_height = kMerchantHeight;
  w.hit.class_bits = site.volume == 0 ? 2u : 16u;
  w.hit.id = row.npc_number + 128;
  // The body stays registered until npc_walker_frame removes it for a hidden walker.
  site.hits.add_body(w.hit);
  // 5. Settle again and take the rest over.
  w.position.z = site.hits.move_point(w.position, chara::kWalkMask);
  w.offset = systems::wrap_delta(w.position, site.player);
  w.placement = placement;
  // All three headings start equal. The turn modes move `heading` toward the target, and mode 2 of
  // merchant_idle_step brings it back to the home heading.
  w.heading = w.home_heading = w.target_heading = placement.angle;
  w.row = row;
  w.idle_index = idle;
  w.action_index = clip_of(*model, clips.action);
  w.reaction_index = clip_of(*model, clips.reaction);
  w.idle_clip = std::string(clips.idle);
  w.action_clip = std::string(clips.action);
  w.reaction_clip = std::string(clips.reaction);
  // Moved only after the clip lookups above, which still read the model.
  w.model = std::move(model);
  w.clip = {idle, 0, 256, 0};
  w.weight = ps2f::kOne;
  w.npc_number = row.npc_number;
  // While this is set, merchant_dismiss_step runs the ordinary idle behaviour; clearing it starts
  // the fade out.
  w.keep_mode = true;
  w.notes.reserve(8);
  return w;
}

// A placement listed under the marker's name takes precedence over the one the marker carries.
Made<NpcWalker> place_merchant(const NpcRow& row, QrsShare model, const DummyLookup& dummies,
                               std::vector<NamedPlacement>& placements, const MerchantSite& site) {
  const auto name = merchant_dummy_name(row.npc_number);
  if (!name) return std::unexpected(fmt::format("merchant {}: no dummy", row.npc_number));
  Made<MerchantDummy> dummy = dummies(*name);
  if (!dummy) return std::unexpected(std::move(dummy.error()));
  NpcPlacement placement = dummy->placement;
  const auto listed = std::ranges::find(placements, *name, &NamedPlacement::name);
  if (listed != placements.end()) placement = listed->placement;
  // The two event markers turn their merchants to face the square.
  if (row.npc_number == 179 || row.npc_number == 177) {
    if (row.npc_number == 179) {
      // Number 179 also loses its x and y, while 177 keeps them and only has its angle replaced.
      placement.x = placement.y = 0;
      placement.angle = battle::angle_to_radians(-0x6000);
    } else {
      placement.angle = battle::angle_to_radians(0x6000);
    }
    // The erase invalidates `listed`, but `placement` is already a copy. The list is updated
    // before the build, so it keeps the turned placement even when build_merchant fails.
    if (listed != placements.end()) placements.erase(listed);
    placements.push_back({*name, placement});
  }
  return build_merchant(row, std::move(model), *dummy, placement, site);
}

Made<NpcWalker> make_merchant_at_origin(const ModelLoader& load, const NpcRow& row, const MerchantSite& site,
                                        const std::optional<NpcPlacement>& placement) {
  Made<QrsShare> model = load(name_before_dot(row.texts[3]));
  if (!model) return std::unexpected(std::move(model.error()));
  if (!*model || !(*model)->object_index("CMP_trall")) return std::unexpected(std::string("CMP_trall"));
  Made<NpcWalker> w = build_merchant(row, std::move(*model), {{0, 0, 0, ps2f::kOne}, {}}, {}, site);
  // Replaces only the stored placement. The headings were taken from the empty placement during
  // the build and do not follow it.
  if (w && placement) w->placement = *placement;
  return w;
}

// The behaviour of merchants 29 and 158. It returns true only when the fade of mode 5 has run out,
// which makes npc_pose_update hide the walker.
bool merchant_act_step(NpcWalker& w) {
  switch (w.mode) {
    case 3:  // bow in
      if (w.step == 0) {
        to_idle(w);
        w.weight = 0;
        w.step = 1;
      } else if (w.step == 1) {
        w.notes.push_back(NpcNote::Start);
        w.step = 2;
      } else if (w.step == 2) {
        w.weight = ps2f::add(w.weight, kMerchantWeightStep);
        // The test is strictly above one, so the overshoot is pinned back to one. Step stays at 2
        // when the mode becomes 2, so the default branch does not restart the idle clip already
        // playing.
        if (ps2f::lt(ps2f::kOne, w.weight)) {
          w.weight = ps2f::kOne;
          w.frames = 0;
          w.mode = 2;
        }
      }
      return false;
    case 4:
    case 5:  // fade out: gone (5) or left standing unseen (4)
      if (w.step == 0) {
        w.weight = ps2f::kOne;
        w.talkable = false;
        w.notes.push_back(NpcNote::Start);
        w.frames = 0;
        w.step = 1;
      } else if (w.step == 1) {
        fade_out_weight(w);
        // The count runs well past the roughly 50 frames the weight needs to reach 0. Mode 4 then
        // rests in step 2, hidden by weight alone, with its body still registered.
        if (++w.frames >= 141) {
          if (w.mode == 5) return true;
          w.step = 2;
        }
      }
      return false;
    case 6:
      // Step is not advanced, so the weight is held at 0 on each frame of this mode.
      if (w.step == 0) w.weight = 0;
      return false;
    case 7:
      w.weight = ps2f::kOne;
      w.mode = 2;
      return false;
    case -5:  // react
      if (w.step == 0) {
        w.weight = ps2f::kOne;
        to_reaction(w);
        w.clip.speed = 384;
        w.notes.push_back(NpcNote::ActionBegun);
        w.frames = 0;
        w.step = 1;
      } else if (w.step == 1 && ++w.frames >= 31) {
        w.notes.push_back(NpcNote::ActionDone);
        w.frames = 0;
        w.step = 2;
      }
      return false;
    case -3:  // turn
      if (w.step == 0) {
        to_reaction(w);
        w.step = 1;
      }
      w.heading = battle::turn_toward(w.heading, w.target_heading, 64);
      // The end of the clip ends the turn, whether or not the heading has arrived. Clearing the
      // step lets the default branch start the idle clip on the next frame.
      if (w.clip.time > kMerchantTurnDone) w.mode = w.step = 0;
      return false;
    default:
      if (w.step == 0) {
        w.weight = ps2f::kOne;
        to_idle(w);
        w.step = 1;
      }
      return false;
  }
}

// Returns false in every mode, so a merchant on this behaviour is never ended by it.
bool merchant_idle_step(NpcWalker& w) {
  switch (w.mode) {
    case 0:
      // Step stays 0 here, so the check repeats each frame; the clip kind keeps a running idle
      // clip from being restarted every time.
      if (w.step == 0 && w.clip_kind != 0) to_idle(w);
      break;
    case 1:
      if (w.step == 0) {
        to_reaction(w);
        w.step = 1;
      }
      w.heading = battle::turn_toward(w.heading, w.target_heading, 64);
      if (w.clip.time > kMerchantTurnDone) w.mode = w.step = 0;
      break;
    case 2:
      if (w.step == 0) {
        to_idle(w);
        w.step = 1;
      }
      // Turns home at twice the rate used toward the target, and stays in this mode until
      // something else changes it.
      w.heading = battle::turn_toward(w.heading, w.home_heading, 128);
      break;
    default:
      break;
  }
  return false;
}

bool merchant_dismiss_step(NpcWalker& w) {
  if (w.mode != 3) {
    // The first call after keep_mode is cleared only sets up the fade at full weight. The note
    // follows on the next call and the weight starts to fall on the one after.
    if (w.keep_mode) return merchant_idle_step(w);
    w.mode = 3;
    w.step = 1;
    w.weight = ps2f::kOne;
    to_idle(w);
    return false;
  }
  if (w.step == 1) {
    w.notes.push_back(NpcNote::Start);
    w.step = 2;
    if (!w.hold) {
      w.hold = true;
      w.talkable = false;
    }
  } else if (w.step == 2) {
    w.weight = ps2f::sub(w.weight, kMerchantWeightStep);
    // The drop below zero is also the signal that the merchant is gone, so true is returned once;
    // step 3 then does nothing.
    if (ps2f::lt(w.weight, 0)) {
      w.weight = 0;
      w.step = 3;
      w.frames = 0;
      return true;
    }
  }
  return false;
}

// The offset comes first because the distance, the view test and the merchant's clip step all
// belong to the same frame's player position.
NpcPoseResult npc_pose_update(NpcWalker& w, const NpcFrame& frame) {
  // 1. The offset from the player and its length.
  w.offset = systems::wrap_delta(w.position, frame.player);
  const ps2f::Vec4& o = w.offset;
  const std::uint32_t d = libm::sqrtf_sel(
      w.volume, ps2f::add(ps2f::add(ps2f::mul(o.x, o.x), ps2f::mul(o.y, o.y)), ps2f::mul(o.z, o.z)));
  // 2. In view of the chosen camera.
  const battle::CameraState& cam = frame.camera.selected();
  // The eye and the target are taken relative to the player, like the offset, so the three vectors
  // stay comparable where the world wraps.
  const bool in_view = battle::within_arc(o, systems::wrap_delta(cam.eye, frame.player),
                                          systems::wrap_delta(cam.target, frame.player), kMerchantViewArc);
  // 3. The clip controller of the NPC.
  bool controlled = true, finished = false;
  const std::int32_t n = w.npc_number;
  // Tested before the volume, so these two behave alike in all volumes. Elsewhere volume 0 idles
  // everyone, while other volumes idle only 10, 16, 22 and 28 and dismiss 175 to 179; the rest
  // also skip the ground check below.
  if (n == 29 || n == 158) {
    finished = merchant_act_step(w);
  } else if (w.volume != 0) {
    if (n == 10 || n == 16 || n == 22 || n == 28) finished = merchant_idle_step(w);
    else if (n >= 175 && n <= 179) finished = merchant_dismiss_step(w);
    else controlled = false;
  } else {
    finished = merchant_idle_step(w);
  }
  if (finished) {
    w.hidden = true;
    w.near = w.in_view = w.animated = w.fade_result = 0;
    return {};
  }
  // 4. The ground under it.
  if (controlled) {
    w.hit.position = w.position;
    w.on_ground = (frame.hits.ground_at(w.hit) & 2u) != 0 ? 1 : 0;
    // Counts unbroken frames on the ground and falls to 0 on the first frame off it.
    w.ground_frames = w.on_ground ? w.ground_frames + 1 : 0;
  }
  // 5. Animate it while near and seen.
  const bool near = ps2f::lt(d, kMerchantNear) || ps2f::le(d, 0);
  NpcPoseResult r{static_cast<std::uint8_t>(near), static_cast<std::uint8_t>(in_view), 0, 0};
  // The index is checked against the model since a clip may be missing. The clip time stands still
  // while the merchant is far or unseen, so a turn waiting for its clip to end waits as well.
  if (near && in_view && w.model && w.clip.index >= 0 &&
      static_cast<std::size_t>(w.clip.index) < w.model->anims.size()) {
    const auto step = w.model->anims[static_cast<std::size_t>(w.clip.index)].advance_events(w.clip.time, w.clip.speed);
    w.clip.time = step.time;
    // Only the first event of the frame is kept, and a frame without events leaves the previous
    // value.
    if (!step.events.empty()) w.clip.event_value = step.events.front().second;
    w.pose.weights = {w.weight, w.weight};
    w.pose.shown = true;
    r.fade = frame.steps.fade_step(w.fade, w.position, frame.camera, frame.player);
    r.animated = 1;
  } else {
    w.pose.shown = false;
  }
  w.near = r.near;
  w.in_view = r.in_view;
  w.animated = r.animated;
  w.fade_result = r.fade;
  return r;
}

NpcPoseResult npc_walker_frame(NpcWalker& w, const NpcFrame& frame) {
  frame.steps.view_step(w.view, w.volume, w.position, w.heading, frame.player);
  const NpcPoseResult r = npc_pose_update(w, frame);
  if (w.hidden) frame.hits.remove_body(w.hit);
  return r;
}

bool queue_npc_request(NpcRequests& cast, std::span<const qrNpcTable> rows, std::uint8_t volume, std::int32_t kind,
                       std::uint16_t row_word, std::uint16_t value, std::uint16_t extra) {
  if ((kind != 3 && kind != 4) || (row_word & 0x8000u) != 0) return false;
  const Made<NpcRow> row = chara_row(rows, row_word);
  if (!row) return false;
  std::uint64_t cls = 2;
  // Kind 4 passes only for 158 and 29. The row's byte then gives class 0 for 11 and class 1 for
  // 10; any other value refuses the request.
  if (kind == 3 || row->npc_number == 158 || row->npc_number == 29) cls = row->byte == 11 ? 0 : row->byte == 10 ? 1 : 2;
  if (cls == 2) return false;
  // Row in bits 0 to 15, value in 16 to 31, class from 32. Row 5, value 2 and class 1 give
  // 0x100020005.
  std::uint64_t word = (std::uint64_t{value} << 16) | row_word | (cls << 32);
  if (kind == 3 && extra == 0xFFFFu && volume != 0) word |= std::uint64_t{1} << 40;
  if (cast.immediate()) {
    cast.apply_now(word);
  } else {
    // The upper half carries the class, and the flag at bit 40 arrives as its bit 8.
    cast.queue(static_cast<std::uint32_t>(word), static_cast<std::uint16_t>(word >> 32));
  }
  return true;
}

bool npc_actor_command(NpcWalker& w, const ActorCommand& command, const std::optional<ps2f::Vec4>& point) {
  // A rate of 1 stands for 64. Other values are read as unsigned, so -1 means 65535; the callers
  // refuse 0.
  auto rate = [](std::int16_t s) { return s == 1 ? 64u : static_cast<std::uint32_t>(static_cast<std::uint16_t>(s)); };
  switch (command.kind) {
    case 8:  // face a point
      if (command.v[2] == 0 || !point) return false;
      w.view.target_angle = battle::heading(w.position, *point);
      w.view.turn_rate = rate(command.v[2]);
      return true;
    case 7:  // turn to an angle
      if (command.v[1] == 0) return false;
      w.view.target_angle = battle::angle_to_radians(command.v[0]);
      w.view.turn_rate = rate(command.v[1]);
      return true;
    case 0:
      // Only the two merchants run by merchant_act_step take a mode directly. Step returns to 0 so
      // that the new mode runs its entry.
      if (w.npc_number != 29 && w.npc_number != 158) return false;
      w.mode = command.v[0];
      w.step = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace tovel::world
