#pragma once
// Test builders of the entry code: tables of 303 foe rows grouped by the race table, a
// gimmick table, a world that records what entry code asks of it, and one area's entry
// context around them.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/entry.h"
#include "tovel/battle/entry_object.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/savedata.h"

namespace tovel::battle::testkit {

// 303 foe rows on an ordinary foe's side (bit 5), character id = kind, group maximum 1,
// seven names (the seventh "model{kind}"), grouped into the 22 races.
TableSources entry_sources();
Tables entry_tables();
// `rows` gimmick rows, each "gm{kind}" with group size 1.
GimmickTable entry_gimmicks(std::uint8_t volume, std::size_t rows = 45);

// Records every call entry code makes. Points are offsets from `reference` on a field
// that does not wrap; the ground stands at `ground_z`.
class RecordingEntryWorld final : public EntryWorld {
 public:
  ps2f::Vec4 reference{0, 0, 0, ps2f::kOne};
  std::uint32_t ground_z = 0;
  std::uint32_t ground_colour = 0;
  std::vector<std::string> log;

  ps2f::Vec4 near_point(const ps2f::Vec4& point) const override;
  void keep_near_each(std::span<ps2f::Vec4> points) const override;
  std::uint32_t ground_height(const ps2f::Vec4& point, std::uint32_t mask) override;
  std::uint32_t ground_kind() override { return ground_colour; }
  void set_volume(Slot slot, HitVolume& volume, bool on) override;
  void rebuild_member_record(Slot slot, std::int32_t chara) override;
  void set_member_object(Slot slot, bool second, std::span<const std::uint8_t> name) override;
  void post_command(Slot slot, const PostedCommand& command, const FrameInfo& frame) override;
  // The log's lines that start with the prefix.
  std::vector<std::string> lines(const std::string& prefix) const;
};

// Counts up from a start: every draw is the one before plus one.
class CountingRand final : public Rand {
 public:
  explicit CountingRand(std::uint32_t start = 0) : next_(start) {}
  std::uint32_t next_u32() override { return next_++; }

 private:
  std::uint32_t next_;
};

// One area's entries: a field (kind 1, id 7) whose key is (1, 7, 0, 0).
struct EntryArea {
  Tables tables = entry_tables();
  GimmickTable gimmicks = entry_gimmicks(0);
  Scene scene;
  std::vector<EnemyState> states;
  RecordingEntryWorld world;
  SaveData save = SaveData::zeroed();
  EncounterTable encounter;
  std::unique_ptr<Rand> random = std::make_unique<CountingRand>();
  EntryCx cx;
  EntryChains chains;
  DefaultEntryObject hooks;

  EntryArea();
  EntryArea(const EntryArea&) = delete;
  EntryArea& operator=(const EntryArea&) = delete;
  // Hands the context another random source.
  void use_random(std::unique_ptr<Rand> r);
  // A placement of the area's key at (x, y), no ground snap.
  EntryPlacement at(float x, float y, std::int32_t mode, std::int32_t kind) const;
  // The event kinds in order.
  std::vector<std::uint8_t> event_kinds() const;
};

ps2f::Vec4 point(float x, float y, float z = 0);

}  // namespace tovel::battle::testkit
