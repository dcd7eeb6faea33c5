// The sparks over magma (kind 22): one ember on each magma node of the room, drifting up
// and sideways, fading at the end of its life and reborn at its node.
#include <array>

#include "tovel/data/ps2f.h"
#include "tovel/world/systems/room_pieces.h"

namespace tovel::systems {
namespace {

// Indexed by number less one. The third entry has no palette, so sparks_build sets up no
// recolouring for it.
constexpr std::array<SparksDesc, 3> kSparksDescs = {{
    {"CLT_sd100o11", "CLT_sd100o11c1", "CLT_sd100o11c2"},
    {"CLT_sd200o19", "CLT_sd200o19c1", "CLT_sd200o19c2"},
    {{}, {}, {}},
}};

constexpr std::uint32_t kHalfScale = 0x3F000000u;  // 0.5
constexpr std::uint16_t kSparkFrames = 20;

// (s mod 15 - 15 / 2) / 10: a sideways speed from -0.75 to 0.65.
std::uint32_t sideways(std::uint32_t s) {
  // This is 7.5, worked in float: s of 22 leaves 7, which gives -0.05.
  const std::uint32_t half = ps2f::div(ps2f::from_i32(15), ps2f::from_i32(2));
  return ps2f::div(ps2f::sub(ps2f::from_i32(static_cast<std::int32_t>(s % 15)), half), ps2f::from_i32(10));
}

// Restarts a spark at its home with new speeds. The first two numbers are drawn and dropped, so
// the velocity takes the third to fifth; without them later draws from the same Rng would shift.
// Life and drift are left to the caller.
void rebirth(Spark& s, Rng& rng) {
  s.position = {s.home.x, s.home.y, s.home.z, ps2f::kOne};
  (void)rng.next();
  (void)rng.next();
  s.velocity.x = sideways(rng.next());
  s.velocity.y = sideways(rng.next());
  s.velocity.z = ps2f::mul(ps2f::from_i32(static_cast<std::int32_t>(rng.next() % 3 + 2)), ps2f::kOne);
  s.velocity.w = ps2f::kOne;
}

void push_spark_commands(const Sparks& s, FrameContext& frame) {
  for (std::size_t i = 0; i < s.sparks.size(); ++i) push_draw(frame, 22, 9, 0, i);
}

}  // namespace

const SparksDesc* sparks_descriptor(std::uint32_t number) {
  return number >= 1 && number <= kSparksDescs.size() ? &kSparksDescs[number - 1] : nullptr;
}

Sparks sparks_build(const SparksDesc* d, std::shared_ptr<const DungeonModelSet> dungeon) {
  Sparks s;
  // Without a descriptor, a palette or a dungeon there is no recolouring. The variant has to be
  // read before the dungeon pointer is moved into the state.
  if (d && !d->palette.empty() && dungeon) {
    s.palette = d->palette;
    if (dungeon->colour_variant == 3) {
      s.recolour = true;
      s.replacement = d->palette_c1;
    } else if (dungeon->colour_variant == 4) {
      s.recolour = true;
      s.replacement = d->palette_c2;
    }
  }
  s.dungeon = std::move(dungeon);
  return s;
}

// Phase 0 empties the list and phase 2 appends the sparks of one room, so the sparks of several
// rooms can stand together.
void sparks_room_link(Sparks& s, std::uint8_t phase, const RoomEventContext& room, Rng& rng) {
  if (phase == 0) {
    s.sparks.clear();
    return;
  }
  if (phase != 2 || !room.object || !s.dungeon) return;
  for (const area::ObjectNode& node : match_nodes(*s.dungeon, *room.object, "OBJ_o_magma*")) {
    // The first draw sets the drift time, 3 to 12 steps, and the second the life, 10 to 59.
    const std::uint32_t s1 = rng.next();
    const std::uint32_t s2 = rng.next();
    Spark spark;
    const ps2f::Vec4& at = node.world[3];
    spark.home = {at.x, at.y, 0xC2C80000u, at.w};  // z -100.0
    spark.life = static_cast<std::int32_t>(s2 % 50 + 10);
    spark.drift = static_cast<std::int32_t>(s1 % 10 + 3);
    rebirth(spark, rng);
    s.sparks.push_back(spark);
  }
}

void sparks_update(Sparks& s, std::uint8_t operation, FrameContext& frame) {
  if (operation == UpdateMessage::kDrawOnly) {
    push_spark_commands(s, frame);
    return;
  }
  // Without a random source a step moves nothing and pushes no draws.
  if (operation != UpdateMessage::kStep || !frame.rng) return;
  Rng& rng = *frame.rng;
  for (Spark& spark : s.sparks) {
    spark.position = ps2f::Vec4::add(spark.position, spark.velocity);
    spark.position.w = ps2f::kOne;
    spark.shown = spark.position;
    --spark.life;
    --spark.drift;
    if (spark.drift == 0) {
      spark.drift = static_cast<std::int32_t>(rng.next() % 10 + 3);
      spark.velocity.x = sideways(rng.next());
      spark.velocity.y = sideways(rng.next());
    }
    if (spark.life == 0) {
      rebirth(spark, rng);
      // The shown position was taken before the rebirth, so it is set again to put the spark at
      // its home in this step.
      spark.shown = spark.position;
      spark.life = static_cast<std::int32_t>(rng.next() % 60 + 20);
    }
    // Life 31 gives 0.31 and 32 gives 1.0; a life of zero was refilled above.
    spark.fade = spark.life > 31 ? ps2f::kOne : ps2f::div(ps2f::from_i32(spark.life), ps2f::from_i32(100));
  }
  push_spark_commands(s, frame);
}

std::optional<DrawEntry> sparks_item(const DrawCommand& c, const Sparks& s) {
  // An index from before the list was cleared or shortened yields no item.
  if (c.code != 9 || c.index >= s.sparks.size()) return std::nullopt;
  const Spark& spark = s.sparks[static_cast<std::size_t>(c.index)];
  EffectDraw e;
  e.group = s.dungeon ? std::string_view(s.dungeon->effect_group) : std::string_view();
  e.name = "EFF_o_spark_s0_";
  e.position = spark.shown;
  e.flags = {0, 1};
  e.scale_x = e.scale_y = kHalfScale;
  e.scale_z = spark.fade;
  e.frame = 0;
  e.length = kSparkFrames;
  if (s.recolour) {
    e.palette = s.palette;
    e.replacement = s.replacement;
  }
  return EffectItem{std::move(e)};
}

}  // namespace tovel::systems
