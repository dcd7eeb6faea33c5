/*
 * Walks a player through the synthetic town and reduces every frame to six hashes, so that a
 * change in how the PCs, the map or the Moggle behave shows up as a changed number. walk_town
 * moves the player, aims the camera, steps and draws the PCs and then draws the map, all into one
 * set of layers; the small helpers feed records, requests and drawn items into the hashes.
 * TownWalkMoggle runs apart on its own state. The town, map slot, memories and Moggle live across
 * frames, while layers and hashes are made anew, so a frame's result depends on those before it.
 */
#include "town_walk.h"

#include <bit>
#include <memory>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "archive_builder.h"
#include "body_fixture.h"
#include "body_recording.h"
#include "float_bits.h"
#include "fnv_hash.h"
#include "moggle_models.h"
#include "qrs_builder.h"
#include "tovel/battle/camera.h"
#include "tovel/data/fatal.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/mt19937.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/view.h"
#include "tovel/world/area.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/chara/layers_target.h"
#include "tovel/world/chara/markers.h"
#include "tovel/world/chara/markers_bodies.h"
#include "tovel/world/chara/posed_model.h"
#include "tovel/world/hit.h"
#include "tovel/world/map/geometry.h"
#include "tovel/world/map/town.h"
#include "tovel/world/moggle/behaviour.h"
#include "town_map_fixture.h"
#include "town_npc_fixture.h"

namespace tovel::world::testing {
namespace {

using test::bits;

constexpr std::string_view kTownWalkerFile = "xwalkpc";
constexpr std::int16_t kTownWalkerLayer = 10;

using TownWalkFnv = test::Fnv;

// The length goes in first, so that neighbouring strings cannot run together: "ab" then "c" gives
// 2 a b 1 c, while "a" then "bc" gives 1 a 2 b c.
void town_walk_text(TownWalkFnv& h, std::string_view s) {
  h.add(s.size());
  for (const char c : s) h.add(static_cast<std::uint8_t>(c));
}

// A block of the PCs' colour centred on the model's origin.
test::QrsModelPart town_walker_block() {
  constexpr std::int16_t s = kTownWalkerHalf;
  test::QrsModelPart p;
  // A corner's index spells its signs: bit 0 is x, bit 1 is y and bit 2 is z, so corner 5 is {s,
  // -s, s}. Normals, colours and uvs follow the same order, eight of each.
  p.positions = {{-s, -s, -s}, {s, -s, -s}, {-s, s, -s}, {s, s, -s}, {-s, -s, s}, {s, -s, s}, {-s, s, s}, {s, s, s}};
  p.normals = {{0, 0, -64, 1}, {0, 0, -64, 1}, {0, 0, -64, 0}, {0, 0, -64, 0},
               {0, 0, 64, 1},  {0, 0, 64, 1},  {0, 0, 64, 0},  {0, 0, 64, 0}};
  p.colours.assign(8, {kTownWalkerColour[0], kTownWalkerColour[1], kTownWalkerColour[2], 0x80});
  p.uvs.assign(8, 0);
  return p;
}

// The PC model of the town fixture (the same clips, feet and step events) whose left
// foot carries a block, so that a drawn PC shows in the picture.
test::QrsBuilder town_walker_builder() {
  // The builder is returned unparsed because it serves twice: town_walk_cast parses it for the PCs
  // and town_walk_archive writes its bytes, so both have the same model.
  test::QrsBuilder q{std::string(kTownWalkerFile)};
  q.object("_");
  std::array<std::int32_t, kWalkerClips.size()> clips{};
  for (std::size_t i = 0; i < kWalkerClips.size(); ++i) clips[i] = q.object(kWalkerClips[i]);
  const std::int32_t left = q.object("OBJ_t0 l foot");
  const std::int32_t right = q.object("OBJ_t0 r foot");
  const std::int32_t mesh = q.model({"MSH_walker", 4096.0f, 0, 0, 0, {town_walker_block()}});
  test::object_chunk(q, left, 0, mesh);
  test::object_chunk(q, right, 0, 0);
  for (std::size_t i = 0; i < clips.size(); ++i) {
    test::AnimBuilder a(clips[i], 30);
    a.frame(0xFFFFFFFEu);  // looping
    a.frame(0);
    test::at(a, left, {kTownWalkerFootX, 0, 0});
    test::at(a, right, {12, 0, 0});
    // Only clips 1 and 2 of kWalkerClips get step events. Clip 1 has value 41 on the left foot at
    // frame 8 and 51 on the right at frame 20; clip 2 has 42 and 52.
    if (i == 1 || i == 2) {
      a.frame(8);
      a.event(left, 1, 40 + static_cast<std::uint32_t>(i));
      a.frame(20);
      a.event(right, 2, 50 + static_cast<std::uint32_t>(i));
    }
    q.anim(a);
  }
  return q;
}

// The ten PCs of the request table, in the same parts.
std::vector<TownNpc> town_walk_cast(SyntheticTown& t) {
  // The block model must be in `t` before the cast is made from it.
  t.walker = test::parse_qrs(town_walker_builder(), kTownWalkerFile);
  return request_table_npcs(t);
}

void town_walk_pc_record(TownWalkFnv& h, const TownNpc& n) {
  // Both halves pass through uint32_t, so a negative sub_step fills only the low half; widened
  // directly, -1 would set the state's bits too. State 2 with sub_step 5 adds 0x0000000200000005.
  h.add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(n.state)) << 32 |
        static_cast<std::uint32_t>(n.sub_step));
  h.add(n.position);
  h.add(n.rotation);
  h.add(std::uint64_t{n.opacity} << 32 | n.fade.shown_alpha);
  // The fields stay apart as long as destination fits 16 bits and current and previous fit 8 bits
  // each. Destination 3, current 2 and previous 1 give a low half of 0x00030201.
  h.add(std::uint64_t{n.fade.drawn} << 32 | std::uint64_t{n.destination} << 16 | std::uint64_t{n.current} << 8 |
        n.previous);
  h.add(std::uint64_t{n.stuck} << 16 | static_cast<std::uint16_t>(n.stall));
}

void town_walk_request(TownWalkFnv& h, const NpcRequest& r) {
  h.add(static_cast<std::uint32_t>(r.kind));
  h.add(r.left_foot);
  h.add(r.right_foot);
  h.add(std::uint64_t{static_cast<std::uint32_t>(r.event_value)} << 32 | static_cast<std::uint32_t>(r.footstep_value));
  h.add(r.position);
  h.add(std::uint64_t{r.ground_bits} << 32 | r.facing);
  h.add(std::uint64_t{r.speed} << 8 | r.progress);
  town_walk_text(h, r.line);
}

void town_walk_batch(TownWalkFnv& h, const gs::GsBatch& b) {
  // Only whether a texture is present goes in, not which one; the float coordinates below go in by
  // bit pattern, so the smallest change counts.
  h.add(std::uint64_t{b.prim} << 8 | (b.texture ? 1u : 0u));
  h.add(b.vertices.size());
  for (const gs::GsVertex& v : b.vertices) {
    h.add(std::bit_cast<std::uint32_t>(v.x));
    h.add(std::bit_cast<std::uint32_t>(v.y));
    h.add(v.z);
    h.add(std::bit_cast<std::uint32_t>(v.u));
    h.add(std::bit_cast<std::uint32_t>(v.v));
    h.add(std::bit_cast<std::uint32_t>(v.rgba));
  }
}

void town_walk_model(TownWalkFnv& h, const gs::ModelDraw& d) {
  town_walk_text(h, d.file);
  h.add(d.model);
  for (const float f : d.matrix) h.add(std::bit_cast<std::uint32_t>(f));
  for (const gs::Mat4& m : d.nodes)
    for (const float f : m) h.add(std::bit_cast<std::uint32_t>(f));
  for (const gs::ModelPart& p : d.parts) {
    h.add(p.object);
    h.add(std::bit_cast<std::uint32_t>(p.alpha_scale));
  }
}

// The map's quads into one hash and the model draws into the other, layer by layer in
// the order they were pushed.
void town_walk_items(const desktop::Layers& layers, TownWalkFnv& map, TownWalkFnv& draws) {
  const auto item = [&](std::int16_t number, const gs::GsItem& it) {
    if (const auto* b = std::get_if<gs::GsBatch>(&it)) {
      map.add(static_cast<std::uint16_t>(number));
      town_walk_batch(map, *b);
    } else if (const auto* d = std::get_if<std::unique_ptr<gs::ModelDraw>>(&it)) {
      draws.add(static_cast<std::uint16_t>(number));
      town_walk_model(draws, **d);
    }
  };
  for (const auto& [number, layer] : layers.layers) {
    for (const desktop::Batch& batch : layer.batches)
      for (const gs::GsItem& it : batch) item(number, it);
    for (const auto& [depth, it] : layer.depth_items) {
      // The sort depth goes into the draws' hash ahead of its item, so a model that changes only
      // in depth still changes the result.
      draws.add(std::bit_cast<std::uint32_t>(depth));
      item(number, it);
    }
    for (const desktop::Batch& batch : layer.over)
      for (const gs::GsItem& it : batch) item(number, it);
  }
}

// The view of the PCs' fade camera: behind the player and above it, looking at it.
desktop::ViewCamera town_walk_view(const chara::ViewCameraSet& set) {
  desktop::ViewCamera c = desktop::ViewCamera::make_default();
  c.view = map::look_at_matrix(set.eye, set.target);
  c.position = {std::bit_cast<float>(set.eye.x), std::bit_cast<float>(set.eye.y), std::bit_cast<float>(set.eye.z)};
  return c;
}

// Town 1's own Moggle: its slot of a copy of the town's save holds an adult, whose id
// makes the creature from the volume's Moggle table as the town's cast makes it, at the
// town's markers. It walks on a collision set of its own and is drawn into a recording,
// so that the PCs walk and the frame draws as they do without it.
class TownWalkMoggle {
 public:
  explicit TownWalkMoggle(const SyntheticTown& t) : save_(t.save) {
    constexpr std::int32_t kTown = 1;
    std::vector<qrNpcTable> rows;
    test::add_moggle_rows(rows);
    World world = t.tables;
    test::add_moggle_places(world);
    // The save must hold the creature before creature_ids reads it, since an empty answer ends the
    // run.
    moggle::write_saved(save_, kTown, moggle::SavedMoggle{.stage = 2});
    const std::vector<std::int32_t> ids = chara::creature_ids(save_, kTown);
    if (ids.empty()) fatal("the town walk's save holds no Moggle");
    std::optional<chara::Prop> own = moggle::town_moggle_body(*files_);
    if (!own) fatal("the town walk's Moggle body is missing");
    bodies_.special[0] = std::make_shared<const chara::Prop>(std::move(*own));
    chara::CreatureInputs in;
    in.town = t.town_file.get();
    in.table = std::make_shared<const moggle::MoggleTable>(moggle::make_table(world, rows));
    in.files = files_;
    // The inputs point at members of this object and at the town file of `t`, not at copies.
    in.hits = &hits_;
    in.save = &save_;
    in.bodies = &bodies_;
    in.load = [files = files_](std::string_view name, std::string_view object)
        -> std::expected<moggle::PropRef, std::string> {
      auto prop = chara::load_prop(*files, name, object);
      if (!prop) return std::unexpected(std::move(prop.error()));
      return std::make_shared<const chara::Prop>(std::move(*prop));
    };
    auto made = chara::make_creature(in, ids.front(), kTown, 0);
    // Two failures are checked: an error from make_creature and a success that holds nothing.
    // Either would make the next line's dereference invalid.
    if (!made || !*made) fatal("the town walk's Moggle is not made");
    moggle_ = std::move((*made)->moggle);
  }

  // One frame of it; where it is, what it does and asks, and what it draws.
  std::uint32_t frame(const ps2f::Vec4& player) {
    // The camera and both generators belong to this object, so the Moggle takes no random number
    // from the town's own, and each new walk starts `random_` from seed 2026 again.
    moggle::MoggleContext ctx{.camera = &camera_, .hits = &hits_, .world_random = &random_, .effect_random = &rand_,
                              .save = &save_, .player = player};
    moggle::Moggle& m = *moggle_;
    m.update(ctx);
    // The target is kept from frame to frame, so without this the hash would take in earlier
    // frames' parts again.
    target_.parts.clear();
    m.draw(target_, lighting_, {});
    TownWalkFnv h;
    h.add(m.position);
    h.add(std::uint64_t{m.heading} << 32 | m.waypoint);
    h.add(std::uint64_t{m.main.clip} << 32 | m.main.time);
    h.add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(m.state)) << 32 |
          static_cast<std::uint32_t>(m.sub_step));
    for (const moggle::MoggleRequest& r : m.requests) {
      h.add(static_cast<std::uint32_t>(r.tag));
      for (const std::int32_t w : r.words) h.add(static_cast<std::uint32_t>(w));
    }
    for (const test::DrawnPart& p : target_.parts) {
      town_walk_text(h, p.file);
      for (const ps2f::Vec4& row : p.matrix.rows) h.add(row);
      h.add(p.alpha);
    }
    // Emptied only after hashing, so that the next frame's hash does not count these requests a
    // second time.
    m.requests.clear();
    m.footsteps.clear();
    m.draws.clear();
    return h.folded();
  }

 private:
  ArchiveRef files_ = test::moggle_town_archive();
  SaveData save_;
  hit::HitSet hits_ = hit::HitSet::make(0, {});
  chara::CreatureBodies bodies_;
  battle::Camera camera_;
  Lcg64 random_{2026};
  Mt19937 rand_;
  test::RecordingTarget target_;
  chara::UnlitParts lighting_;
  std::optional<moggle::Moggle> moggle_;
};

}  // namespace

std::string TownWalkFrame::line(std::uint32_t n) const {
  TownWalkFnv whole;
  // The whole hash is made from the folded parts in the order of kTownWalkParts, so a changed part
  // shows both under its own name and in the whole.
  for (const std::uint32_t p : parts) whole.add(p);
  std::string out = fmt::format("frame {} {:016x}", n, whole.value());
  for (std::size_t i = 0; i < parts.size(); ++i) out += fmt::format(" {}={:08x}", kTownWalkParts[i], parts[i]);
  return out;
}

ArchiveRef town_walk_archive() {
  test::ArchiveBuilder b;
  const ArchiveRef map_files = map::testing::town_archive();
  for (const ArchiveMember& m : map_files->members()) b.add(m.name, map_files->read_entry(m).value());
  b.add(std::string(kTownWalkerFile) + ".qrs", town_walker_builder().build());
  return Archive::open(b.build()).value();
}

std::vector<TownWalkFrame> walk_town(std::uint32_t frames, const KeepTownFrame& keep) {
  SyntheticTown t(true);
  std::vector<TownNpc> npcs = town_walk_cast(t);
  map::TownMapSlot slot;
  slot.map = map::testing::town_map(map::testing::town_record());
  map::TownPlaceMemories memories{};
  TownWalkMoggle moggle(t);

  std::vector<TownWalkFrame> out;
  out.reserve(frames);
  for (std::uint32_t n = 0; n < frames; ++n) {
    // Moved before anything else reads it, so frame 0 already stands 20 units north of the start
    // and frame n stands 20 * (n + 1).
    t.player.y = bits(test::real(t.player.y) + 20.0f);
    t.follow_player();
    desktop::Layers layers;
    // The camera has to be set before the PCs are drawn, because each draw takes
    // layers.view.matrix as it is then.
    layers.view.set_camera(town_walk_view(t.camera.sets[0]));
    chara::LayersTarget target(layers);

    TownWalkFnv pcs, requests, draws, map, player;
    std::vector<TownWalkPc> drawn;
    for (TownNpc& pc : npcs) {
      pc.requests.clear();
      pc.step(t.context(), t.data);
      town_walk_pc_record(pcs, pc);
      // The count is hashed as well, so a request passing from one PC to the next does not go
      // unnoticed.
      requests.add(pc.requests.size());
      for (const NpcRequest& r : pc.requests) town_walk_request(requests, r);
      // A PC that is faded out or has no model is still stepped and hashed, but it is not drawn
      // and `keep` does not see it.
      if (pc.fade.drawn == 0 || !pc.model) continue;
      const TownWalkPc shown{ps2f::Mat4::from_rotation_translation(pc.position, pc.rotation), pc.fade.shown_alpha};
      chara::PosedModelInputs in;
      in.layer = kTownWalkerLayer;
      in.view = layers.view.matrix;
      in.file = pc.model.get();
      in.pose = &pc.pose;
      in.root = shown.root;
      in.alpha = shown.alpha;
      chara::draw_posed_model(target, in);
      drawn.push_back(shown);
    }

    world::MapFrame frame;
    frame.layers = &layers;
    frame.map_value = bits(1.0f);
    frame.player = t.player;
    map.add(map::draw_town_slot(slot, frame, memories, 0, true));
    map.add(slot.entries.size());
    town_walk_items(layers, map, draws);
    player.add(t.player);

    TownWalkFrame f;
    // The order must match kTownWalkParts, as line() pairs them by index. moggle.frame advances
    // the creature, so it must run exactly once per frame.
    f.parts = {pcs.folded(), requests.folded(), draws.folded(), map.folded(), player.folded(), moggle.frame(t.player)};
    f.drawn = drawn.size();
    out.push_back(f);
    // Called after the hashes are taken, so what it does to the layers cannot change this frame's
    // result. The layers and PCs handed over end with this turn of the loop, so the callback must
    // copy what it wants to keep.
    if (keep) keep(n, layers, drawn);
  }
  return out;
}

}  // namespace tovel::world::testing
