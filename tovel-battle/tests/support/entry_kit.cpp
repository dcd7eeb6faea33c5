/*
 * Builds the tables and the world that entry code is tested against; the world keeps a text log of
 * the ground, volume, record, object and command requests. EntryArea joins them by pointing its
 * context at its own members, so it must stay at one address. The chains are made last, from the
 * context once it is filled in.
 */
#include "entry_kit.h"

#include <bit>
#include <span>

#include <fmt/core.h>

#include "battle_kit.h"
#include "tovel/battle/races.h"

namespace tovel::battle::testkit {

TableSources entry_sources() {
  TableSources s = sources();
  s.enemies.clear();
  for (std::int32_t kind = 0; kind < 303; ++kind) {
    EnemyEntry e;
    e.row = sample_foe(0x20);
    e.row.head.char_id = static_cast<std::int16_t>(kind);
    e.row.head.kind_source = -1;
    e.row.head.word32 = 1;
    e.row.head.body_radius = 0x42C80000u;  // 100.0
    e.row.head.word24 = static_cast<std::int32_t>(0x43480000u);  // 200.0
    // Only the seventh name tells rows apart: kind 12 has six names "n" and then "model12".
    e.names = std::vector<Bytes>(7, Bytes{'n'});
    const std::string model = fmt::format("model{}", kind);
    e.names->back() = Bytes(model.begin(), model.end());
    s.enemies.push_back(std::move(e));
  }
  s.races.clear();
  // The grouping is read from the race table itself, so a change there reaches these tables
  // without an edit here.
  for (const races::Race& r : races::table()) s.races.push_back({r.first_row, r.rows});
  return s;
}

Tables entry_tables() { return tables(entry_sources()); }

GimmickTable entry_gimmicks(std::uint8_t volume, std::size_t rows) {
  GimmickTable g;
  for (std::size_t k = 0; k < rows; ++k) {
    GimmickRow row;
    const std::string name = fmt::format("gm{}", k);
    row.model = Bytes(name.begin(), name.end());
    row.group_size = 1;
    g.gimmicks.push_back(std::move(row));
  }
  g.volume = volume;
  return g;
}

// Only x and y are shifted: with the reference at (100, 0), the point (130, 5, 7) becomes (30, 5,
// 7). keep_near_each repeats this arithmetic, so the two must change together.
ps2f::Vec4 RecordingEntryWorld::near_point(const ps2f::Vec4& p) const {
  return {ps2f::sub(p.x, reference.x), ps2f::sub(p.y, reference.y), p.z, ps2f::kOne};
}

// The field does not wrap: each point becomes its offset, written lane by lane in place
// (a whole point handed back through a call is stored in halves and read back whole,
// which stalls on every point).
void RecordingEntryWorld::keep_near_each(std::span<ps2f::Vec4> points) const {
  for (ps2f::Vec4& p : points) {
    p.x = ps2f::sub(p.x, reference.x);
    p.y = ps2f::sub(p.y, reference.y);
    p.w = ps2f::kOne;
  }
}

std::uint32_t RecordingEntryWorld::ground_height(const ps2f::Vec4&, std::uint32_t mask) {
  log.push_back(fmt::format("ground {:#x}", mask));
  return ground_z;
}

// Besides logging, this marks the volume itself, so code that reads the flag back sees the state
// it asked for.
void RecordingEntryWorld::set_volume(Slot slot, HitVolume& volume, bool on) {
  log.push_back(fmt::format("volume {} {}", slot, on ? "on" : "off"));
  volume.registered = on ? 1 : 0;
}

void RecordingEntryWorld::rebuild_member_record(Slot slot, std::int32_t chara) {
  log.push_back(fmt::format("record {} {}", slot, chara));
}

void RecordingEntryWorld::set_member_object(Slot slot, bool second, std::span<const std::uint8_t> name) {
  log.push_back(fmt::format("object {} {} {}", slot, second ? "second" : "main", std::string(name.begin(), name.end())));
}

// Only the slot and kind are logged; commands that differ elsewhere give equal lines.
void RecordingEntryWorld::post_command(Slot slot, const PostedCommand& command, const FrameInfo&) {
  log.push_back(fmt::format("post {} {}", slot, command.head.kind));
}

// The match is by text, not by field: "volume 1" also finds "volume 12 on", so end the prefix with
// a space to pick one slot. An empty prefix returns the whole log.
std::vector<std::string> RecordingEntryWorld::lines(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& l : log) {
    if (l.starts_with(prefix)) out.push_back(l);
  }
  return out;
}

EntryArea::EntryArea() {
  cx.area_kind = 1;
  cx.ids = {0, 7, 0};
  cx.tables = &tables;
  cx.gimmicks = &gimmicks;
  cx.scene = &scene;
  cx.enemy_states = &states;
  cx.world = &world;
  cx.random = random.get();
  cx.save = &save;
  cx.encounter = &encounter;
  chains = EntryChains::make(cx);
}

// The assignment destroys the former source, so the context's raw pointer must be set again at
// once.
void EntryArea::use_random(std::unique_ptr<Rand> r) {
  random = std::move(r);
  cx.random = random.get();
}

// The key is copied from the chains, which ties the placement to this area.
EntryPlacement EntryArea::at(float x, float y, std::int32_t mode, std::int32_t kind) const {
  EntryPlacement p;
  p.position = point(x, y);
  p.mode = mode;
  p.kind = kind;
  p.key = chains.key;
  p.ground = 0;
  return p;
}

std::vector<std::uint8_t> EntryArea::event_kinds() const {
  std::vector<std::uint8_t> out;
  for (const EntryEvent& e : cx.events) out.push_back(e.kind);
  return out;
}

ps2f::Vec4 point(float x, float y, float z) {
  return {std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y), std::bit_cast<std::uint32_t>(z),
          ps2f::kOne};
}

}  // namespace tovel::battle::testkit
