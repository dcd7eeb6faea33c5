// The disc swarm and the disc stage of a story map: their builds, frames, draws and the
// stage's hit-mesh groups.
#include "tovel/world/story_map/disc.h"

#include <algorithm>
#include <bit>

#include <fmt/format.h>

#include "tovel/battle/camera.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/pose.h"
#include "tovel/world/systems/geometry.h"

namespace tovel::systems {
namespace {

constexpr std::size_t kDiscs = 40;
constexpr std::int32_t kFadeFrames = 40;
// Forty steps of this make 1.0, so it has to change together with kFadeFrames.
constexpr std::uint32_t kFadeStep = 0x3CCCCCCDu;  // 0.025
constexpr std::uint16_t kViewArc = 0x3000;

// The alpha of a fade counter: counter × 0.025.
std::uint32_t fade_alpha(std::int32_t counter) { return ps2f::mul(ps2f::from_i32(counter), kFadeStep); }

// Compares by content, since the groups hold copies of the meshes. The cheap fields go first, and
// a shared triangle list matches by pointer without being walked.
bool same_mesh(const hit::HitMesh& a, const hit::HitMesh& b) {
  if (a.first_id != b.first_id || a.second_id != b.second_id || a.size() != b.size()) return false;
  if (a.placement != b.placement) return false;
  return a.tris == b.tris || (a.tris && b.tris && *a.tris == *b.tris);
}

}  // namespace

// Each model must be in the scene; the first one missing ends the build with its name as the
// error.
Built<SystemEntry> build_disc_swarm(BuildContext& c) {
  DiscSwarm swarm;
  for (std::size_t k = 0; k < swarm.models.size(); ++k) {
    const std::string name = fmt::format("CMP_se1_6ro{}", k + 1);
    const auto id = c.scene ? c.scene->object_index(name) : std::nullopt;
    if (!id) return std::unexpected(name);
    swarm.models[k] = *id;
  }
  // The floating rocks' placement itself is built (and their draws and grid), but the two
  // patterns of cells the stage keeps before any rock is placed come only from the console
  // program; without them the story map's swarm is left out rather than laid out by guess.
  if (!c.disc_placement) return std::unexpected(std::string("the disc swarm's placement is not ported yet"));
  swarm.file = c.scene;
  swarm.placement = c.disc_placement;
  // -1 tells the placement that no layout was restored.
  swarm.layout = c.restored.value_or(-1);
  swarm.items.reserve(kDiscs);
  swarm.draws.reserve(kDiscs);
  for (std::size_t i = 0; i < kDiscs; ++i) {
    Disc disc;
    // The grid is passed from disc to disc, so each placement sees the cells taken before it. The
    // model is drawn from the same generator afterwards; swapping the two steps would change the
    // whole layout for a given seed.
    swarm.placement->place(disc, swarm.grid, swarm.layout, c.rng, c.random);
    disc.model = c.rng.next() % 6;
    swarm.items.push_back(disc);
  }
  return SystemEntry{37, std::move(swarm)};
}

// Loads the object, then sorts its hit meshes into groups, so that disc_stage_signal can switch a
// group by its index alone.
Built<SystemEntry> build_disc_stage(BuildContext& c) {
  if (!c.assets) return std::unexpected(std::string("se4_9: no assets to load it from"));
  auto object = area::load_disc_object(*c.assets, c.volume);
  if (!object) return std::unexpected(std::move(object.error()));
  auto stage = std::make_shared<DiscStage>();
  stage->object = std::move(*object);
  // A group's meshes are those of its object and of the members of its clump.
  const desktop::QrsFile& file = *stage->object.file;
  for (std::size_t g = 0; g < stage->groups.size(); ++g) {
    const auto id = file.object_index(stage->object.groups[g].object);
    // A group whose object isn't in the file stays empty but keeps its index, so the later groups
    // still answer to their own signals.
    if (!id) continue;
    const auto clump = std::ranges::find(file.objects.clumps, *id, &qrs::Clump::id);
    const bool clumped = clump != file.objects.clumps.end();
    for (const hit::HitMesh& mesh : stage->object.hits) {
      const bool member = clumped && std::ranges::find(clump->members, mesh.first_id) != clump->members.end();
      if (mesh.first_id == *id || member) stage->groups[g].push_back(mesh);
    }
  }
  return SystemEntry{38, DiscStageRef{std::move(stage)}};
}

// Each disc fades, turns, rises and counts down whether or not it is seen; only the draw depends
// on the camera. At zero it gives up its cell and is placed again.
void disc_swarm_update(DiscSwarm& swarm, FrameContext& frame) {
  swarm.draws.clear();
  const battle::Camera* camera = frame.view ? frame.view->camera : nullptr;
  const ps2f::Vec4 at = frame.view ? frame.view->position : ps2f::Vec4{};
  std::uint64_t own_random = 0;
  std::uint64_t& random = frame.random ? *frame.random : own_random;
  for (std::size_t i = 0; i < swarm.items.size(); ++i) {
    Disc& d = swarm.items[i];
    std::uint32_t alpha = ps2f::kOne;
    // The counter goes up before it is read, so a new disc starts at 0.025 and is full on its
    // fortieth frame.
    if (d.fade < kFadeFrames) alpha = fade_alpha(++d.fade);
    // Comes second so that fading out wins over fading in. It reads the countdown before the
    // decrement: 39 gives 0.975 and 1, the last frame before the respawn, gives 0.025.
    if (d.countdown <= kFadeFrames - 1) alpha = fade_alpha(d.countdown);
    d.angle = battle::normalize_angle(ps2f::add(d.angle, d.turn_speed));
    d.position.z = ps2f::add(d.position.z, d.rise);
    --d.countdown;
    if (camera) {
      const battle::CameraState& cam = camera->preset_of(camera->selector);
      // Eye, target and disc are all taken relative to the same view position, so the arc test
      // compares like with like.
      const ps2f::Vec4 eye = wrap_delta(cam.eye, at), target = wrap_delta(cam.target, at);
      if (battle::within_arc(target, eye, wrap_delta(d.position, at), kViewArc)) {
        swarm.draws.push_back({i, alpha});
        // The command carries the place in draws, not in items, so it has to follow the push_back.
        push_draw(frame, 37, 9, 0, swarm.draws.size() - 1);
      }
    }
    if (d.countdown != 0) continue;
    if (d.column > 9 || d.row > 9) fatal(fmt::format("a disc's cell ({}, {}) is off the grid", d.column, d.row));
    // Column 3 and row 7 clear cell 37. This comes before the respawn, which gets the grid without
    // the disc's old claim on it.
    swarm.grid[d.column * 10 + d.row] = 0;
    if (!frame.rng || !swarm.placement) continue;
    // Saved around the respawn, so the disc keeps its own rise and last whatever the placement
    // writes there.
    const std::uint32_t rise = d.rise, last = d.last;
    swarm.placement->respawn(d, swarm.grid, *frame.rng, random);
    d.rise = rise;
    d.last = last;
  }
}

// Advances the pose once a frame, then queues one code 6 draw for the posed object and a code 9
// draw for each group, which disc_stage_item turns into models.
void disc_stage_update(DiscStage& stage, FrameContext& frame) {
  stage.ended = stage.object.pose.advance(*stage.object.file);
  push_draw(frame, 38, 6, 0, 0);
  for (std::size_t e = 0; e < stage.object.groups.size(); ++e) push_draw(frame, 38, 9, 0, e);
}

// Goes from the command to the draw and from there to the disc. The draws are rebuilt by each
// update, so a command must be resolved before the next one.
std::optional<DrawEntry> disc_swarm_item(const DrawCommand& c, const DiscSwarm& swarm) {
  if (c.code != 9 || c.index >= swarm.draws.size() || !swarm.file) return std::nullopt;
  const DiscDraw& draw = swarm.draws[static_cast<std::size_t>(c.index)];
  const Disc& d = swarm.items[static_cast<std::size_t>(draw.item)];
  if (d.model >= swarm.models.size()) return std::nullopt;
  ModelItem item;
  item.file = swarm.file;
  item.objects = static_cast<std::uint32_t>(swarm.models[d.model]);
  item.matrix = ps2f::Mat4::from_rotation_translation(d.position, {0, 0, d.angle, 0});
  // The counters aren't limited where alpha is worked out, so it is held between 0 and 1 here.
  item.alpha = std::bit_cast<std::uint32_t>(std::clamp(std::bit_cast<float>(draw.alpha), 0.0f, 1.0f));
  return item;
}

std::optional<DrawEntry> disc_stage_item(const DrawCommand& c, const DiscStage& stage) {
  const area::DiscObject& o = stage.object;
  if (c.code == 6) {
    PosedModelItem item;
    item.file = o.file;
    item.pose = o.pose;
    return item;
  }
  // Code 9 means one group's parts, moved to the group's point; an index past the groups draws
  // nothing.
  if (c.code != 9 || c.index >= o.groups.size()) return std::nullopt;
  const area::DiscGroup& group = o.groups[static_cast<std::size_t>(c.index)];
  ModelItem item;
  item.file = o.file;
  item.objects = std::span<const std::uint32_t>(group.parts);
  item.matrix = ps2f::Mat4::from_translation(group.point);
  return item;
}

// Value 1 adds the group's meshes and 0 takes them out; other values change nothing. A repeated
// signal is harmless, as a mesh already held isn't added twice. The caller must then bring its hit
// set in line with the list, as boss_notice does.
void disc_stage_signal(const DiscStage& stage, const StoryEvent& event, std::vector<hit::HitMesh>& active) {
  if (event.tag != 3 || event.index >= stage.groups.size()) return;
  for (const hit::HitMesh& mesh : stage.groups[static_cast<std::size_t>(event.index)]) {
    const auto held = std::ranges::find_if(active, [&](const hit::HitMesh& m) { return same_mesh(m, mesh); });
    if (event.value == 1 && held == active.end()) active.push_back(mesh);
    if (event.value == 0 && held != active.end()) active.erase(held);
  }
}

bool disc_has_id(std::span<const std::int32_t> ids, std::int32_t id) { return std::ranges::find(ids, id) != ids.end(); }

}  // namespace tovel::systems
