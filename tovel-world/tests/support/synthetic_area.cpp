#include "synthetic_area.h"

#include <bit>
#include <string_view>
#include <variant>

namespace tovel::world::testing {
namespace {

constexpr std::uint32_t kOneF = 0x3F800000u;
constexpr std::uint32_t kCentreF = 0x45000000u;  // 2048.0
constexpr std::uint32_t kEdgeF = 0x46BB8000u;    // 24000.0

class Fnv {
 public:
  void byte(std::uint8_t b) {
    hash_ ^= b;
    hash_ *= 0x100000001B3ull;
  }
  void u16(std::uint16_t v) { le(v, 2); }
  void u32(std::uint32_t v) { le(v, 4); }
  void u64(std::uint64_t v) { le(v, 8); }
  void f32(float f) { u32(std::bit_cast<std::uint32_t>(f)); }
  void bytes(std::span<const std::uint8_t> b) {
    u64(b.size());
    for (std::uint8_t x : b) byte(x);
  }
  void text(std::string_view s) {
    u64(s.size());
    for (char c : s) byte(static_cast<std::uint8_t>(c));
  }
  void vec(const ps2f::Vec4& v) {
    u32(v.x);
    u32(v.y);
    u32(v.z);
    u32(v.w);
  }
  void mat(const ps2f::Mat4& m) {
    for (const auto& row : m.rows) vec(row);
  }
  void ref(const CharRef& r) {
    u16(static_cast<std::uint16_t>(r.tag()));
    u64(r.slot());
  }
  std::uint64_t value() const { return hash_; }

 private:
  void le(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

void hash_item(Fnv& h, const gs::GsItem& item) {
  h.u32(static_cast<std::uint32_t>(item.index()));
  if (const auto* batch = std::get_if<gs::GsBatch>(&item)) {
    h.u64(batch->vertices.size());
    for (const gs::GsVertex& v : batch->vertices) {
      h.f32(v.x);
      h.f32(v.y);
      h.u32(v.z);
      h.f32(v.u);
      h.f32(v.v);
      for (std::uint8_t c : v.rgba) h.byte(c);
    }
    h.byte(batch->prim);
    h.byte(batch->texture.has_value());
    for (std::uint16_t s : batch->scissor) h.u16(s);
  } else if (const auto* model = std::get_if<std::unique_ptr<gs::ModelDraw>>(&item)) {
    h.text((*model)->file);
    h.u32((*model)->model);
  }
}

}  // namespace

SyntheticArea::SyntheticArea(CallLog& log) : RecordingFrameArea(log) {
  common.flags = 1;
  common.bounds = {0, 0, kEdgeF, kEdgeF};
  common.lights = {{0, {0, 0, 0xBF800000u, 0}}, {1, {kCentreF, kCentreF, 0x42C80000u, kOneF}}};
  events = {
      {5, {.tag = 0, .byte = 1, .half = 7, .first = 8, .second = 9}},
      {6, {.tag = 0, .byte = 0}},
      {10, {.tag = 1, .byte = 2, .half = 3, .first = 4, .second = 5}},
      {15, {.tag = 3, .byte = 6}},
      {20, {.tag = 2, .first = 0, .second = 3}},
  };
  request = TownRecord::by_kind(0, 2);
}

SyntheticWorld::SyntheticWorld() {
  world.combat.ops = std::make_shared<RecordingCombat>(log);
  world.chara = std::make_unique<RecordingChara>(log);
  world.area = std::make_unique<SyntheticArea>(log);
  world.cast.put(std::make_unique<SyntheticCast>(log));
  world.party = PartyBlock::fresh();
  world.party.party_ids = {0, 1, 2};
  world.party.cast_entries.entries[1] = {1, 1, 10};
  world.party.cast_entries.entries[2] = {2, 0, 20};
  world.party.cast_entries.count = 3;
  world.party.member_count = 3;
  world.chara_files = {"cwdhsw02", "cwpcnm01", "cwpcbl02"};
  world.entry_place.position = {kCentreF, kCentreF, 0, kOneF};
  world.entry_place.members = {ps2f::Vec4{kCentreF, 0, 0, kOneF}, ps2f::Vec4{0, kCentreF, 0, kOneF}, {}};
  world.camera.view_projection = ps2f::Mat4::identity();
  world.combat.world_random.state = 0x1234;
  world.combat.area_request = 1;
  TrailQuad quad;
  for (std::uint32_t i = 0; i < 4; ++i) quad[i] = {{kCentreF + i, kCentreF, kOneF, kOneF}, 0x80204060u + i};
  world.combat.trails = {{quad}};
}

std::uint64_t world_hash(const WorldState& world, const desktop::Layers& layers) {
  Fnv h;
  h.bytes(world.save_record.save.bytes());
  const TownState& p = world.place;
  for (std::int32_t v : p.counters) h.u32(static_cast<std::uint32_t>(v));
  for (std::int32_t v : {p.kind, p.previous_kind, p.row, p.place, p.dungeon, p.section, p.floor, p.room,
                         p.previous_row, p.previous_place, p.previous_dungeon, p.previous_section, p.previous_floor,
                         p.previous_room}) {
    h.u32(static_cast<std::uint32_t>(v));
  }
  h.u32(world.step_phase);
  h.u32(world.step_count);
  h.u64(world.events.size());
  for (const WorldEvent& e : world.events) {
    h.byte(e.tag);
    h.byte(e.byte);
    h.u16(e.half);
    h.u32(e.first);
    h.u32(e.second);
  }
  h.u64(world.host_requests.size());
  for (const HostRequest& r : world.host_requests) {
    h.u16(r.kind);
    h.u16(r.half);
    h.u32(r.word);
    h.u64(r.first);
    h.u64(r.second);
  }
  h.mat(world.camera.view);
  h.mat(world.camera.view_projection);
  const TalkState& t = world.talk;
  h.u64(t.nearby.size());
  for (const NearbyEntry& c : t.nearby) {
    h.ref(c.ref);
    h.u32(c.distance);
    h.u32(c.bearing);
  }
  h.ref(t.current);
  h.ref(t.previous);
  h.ref(t.chosen);
  h.u32(t.chosen_flags);
  h.u32(static_cast<std::uint32_t>(t.index));
  h.u32(t.settle);
  h.u32(static_cast<std::uint32_t>(t.cooldown));
  for (bool b : {t.acting, t.busy, t.active, t.suspended, t.clear_pending}) h.byte(b);
  h.byte(t.last_cycle_value);
  h.u64(world.combat.world_random.state);
  for (std::uint32_t w : world.combat.mt.words()) h.u32(w);
  h.u32(static_cast<std::uint32_t>(world.combat.mt.index()));
  // std::map keeps the layers in ascending order.
  for (const auto& [number, layer] : layers.layers) {
    h.u16(static_cast<std::uint16_t>(number));
    h.u64(layer.batches.size());
    for (const auto& batch : layer.batches) {
      h.u64(batch.size());
      for (const gs::GsItem& item : batch) hash_item(h, item);
    }
    h.u64(layer.depth_items.size());
    for (const auto& [depth, item] : layer.depth_items) {
      h.f32(depth);
      hash_item(h, item);
    }
    h.u64(layer.over.size());
    for (const auto& batch : layer.over) {
      h.u64(batch.size());
      for (const gs::GsItem& item : batch) hash_item(h, item);
    }
  }
  for (float f : layers.shadows.light_direction) h.f32(f);
  return h.value();
}

std::vector<std::uint64_t> step_synthetic(std::uint32_t frames) {
  SyntheticWorld s;
  std::vector<std::uint64_t> hashes;
  hashes.reserve(frames);
  for (std::uint32_t n = 0; n < frames; ++n) {
    desktop::Layers layers;
    s.world.step(FrameInput{}, layers, nullptr);
    hashes.push_back(world_hash(s.world, layers));
    // The host takes the queue each frame, as the area host does.
    s.world.events.clear();
    s.world.host_requests.clear();
    s.log.clear();
  }
  return hashes;
}

}  // namespace tovel::world::testing
