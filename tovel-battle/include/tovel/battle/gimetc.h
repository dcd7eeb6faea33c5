#pragma once
// Gimmick objects: which entries of an area are boxes, switches, symbols, food or water,
// the record each keeps beside its slot, what it asks of the world, and the small random
// sources and save-image words they use.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tovel/battle/entry.h"
#include "tovel/battle/entry_object.h"
#include "tovel/battle/prim.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel {
class SaveData;
}

namespace tovel::battle {

enum class GimmickKind : std::uint8_t { None = 0, Box = 1, Switch = 2, Symbol = 3, Food = 4, Water = 5 };

// The entry words a gimmick copies from its placement: the save bit, the box's save
// flag, the trap kind (a switch's "still unused" word), a variant choice, the row and the
// lifetime (0 permanent).
struct GimmickEntry {
  ps2f::Vec4 position{0, 0, 0, ps2f::kOne};
  std::array<std::uint32_t, 2> tilt{};
  std::uint32_t heading = 0;
  std::int32_t save_bit = -1, save_flag = -1, trap_kind = -1, select = 0, row = -1, lifetime = 0;
  bool operator==(const GimmickEntry&) const = default;
  static GimmickEntry of(const EntryPlacement& p);
};

// One of the water's two lights: where it stands, its colour, its reach and that reach
// squared, and the three orientation words of its direction.
struct GimmickLight {
  ps2f::Vec4 position{};
  std::uint32_t colour = 0, radius = 0, radius_sq = 0;
  std::array<std::uint32_t, 3> angles{};
  bool operator==(const GimmickLight&) const = default;
};

// One thing a gimmick asks of the world. `kind` is the request's kind; the payload fields
// a kind does not use stay zero. Kind 200 is the world's direct call: `value` the call's
// code (24 or 25), `words` 0 the cause (-1 none) and 1 the entry value.
struct GimmickRequest {
  static constexpr std::uint8_t kWorldCall = 200;
  std::uint8_t kind = 255;
  std::optional<Slot> slot;
  std::int32_t value = 0;
  ps2f::Vec4 position{};
  std::array<std::uint32_t, 4> words{};
  std::optional<PrimCommand> command;
  // The symbol's particle transform (36, 37) and the water's two lights (1).
  std::optional<ps2f::Mat4> transform;
  std::optional<std::array<GimmickLight, 2>> lights;
  bool operator==(const GimmickRequest&) const = default;
};
// One line of a transcript: the kind, slot, value, position and words in hex.
std::string describe(const GimmickRequest& r);

struct GimmickBoxBody {
  std::optional<Prim> glow;
  bool operator==(const GimmickBoxBody&) const = default;
};
struct GimmickSwitchBody {
  std::optional<Prim> glow;
  std::uint8_t lit = 0;
  std::int32_t element = 0;
  bool operator==(const GimmickSwitchBody&) const = default;
};
// One of the symbol's rising sparks: where it is, its scale and two size factors, its four
// colour bytes and its frames; it grows for `limit` frames, then fades for as many.
struct GimmickParticle {
  ps2f::Vec4 pos{};
  std::uint32_t scale = 0;
  std::array<std::uint32_t, 2> size{};
  std::array<std::uint8_t, 4> colour{};
  std::int32_t counter = 0;
  std::uint8_t active = 0, fading = 0;
  bool operator==(const GimmickParticle&) const = default;
};
struct GimmickSymbolBody {
  static constexpr std::size_t kParticles = 40;
  std::uint8_t lit = 1;
  ps2f::Vec4 light{};
  std::vector<GimmickParticle> particles;
  // What the world answered when the symbol's effect was attached; 1 without one.
  std::int32_t limit = 1;
  bool operator==(const GimmickSymbolBody&) const = default;
};
struct GimmickFoodBody {
  std::int32_t number = 0;
  std::array<std::uint32_t, 4> speeds{ps2f::kOne, ps2f::kOne, ps2f::kOne, ps2f::kOne};
  std::uint32_t heading = 0;
  std::uint8_t stopped = 0;
  std::uint16_t random = 0;
  // Whether it has told the world it was reached (request 20), and its pace of the moment.
  std::uint8_t told = 0;
  std::uint32_t pace = 0;
  bool operator==(const GimmickFoodBody&) const = default;
};
struct GimmickWaterBody {
  std::array<std::uint16_t, 4> phases{};
  std::uint32_t period = 0, ratio_a = 0, ratio_b = 0, scale = ps2f::kOne;
  std::optional<Prim> glow;
  // The model's height over the ground and the performance's running time.
  std::uint32_t height = 0, time = 0;
  std::uint8_t waving = 0, colour_flag = 0;
  // The sway: three scale amplitudes, the height offset and the scale they give.
  std::array<std::uint32_t, 3> sway{}, scales{ps2f::kOne, ps2f::kOne, ps2f::kOne};
  std::uint32_t bob = 0;
  // The model's heading, which spins away from the entry's and turns back to it.
  std::uint32_t heading = 0;
  std::array<GimmickLight, 2> lights{};
  bool operator==(const GimmickWaterBody&) const = default;
};
using GimmickBody =
    std::variant<std::monostate, GimmickBoxBody, GimmickSwitchBody, GimmickSymbolBody, GimmickFoodBody,
                 GimmickWaterBody>;

// The gimmick record kept in the entry object beside its slot.
struct GimmickState final : EntryGimmick {
  GimmickKind kind = GimmickKind::None;
  GimmickBody body;
  GimmickEntry entry;
  std::int32_t index = -1;
  std::int32_t phase = 0, clock = 0;
  std::int16_t view = 0;
  // Two model handles, a word and the scale.
  std::array<std::uint32_t, 4> placement{0xFFFFFFFFu, 0xFFFFFFFFu, 0, ps2f::kOne};
  std::array<std::uint32_t, 2> display{ps2f::kOne, ps2f::kOne};
  std::array<std::int16_t, 2> fade{};
  std::uint8_t hit = 0, reset = 0, finished = 0, affected = 0, audible = 1, removed = 0;
  // What a box's own sound is scaled by.
  std::uint32_t volume = ps2f::kOne;
  // The kind of the effect that reached the slot with the last hit.
  std::uint16_t effect = 0;
  std::uint32_t kind_word = 0;
  // The model the world shows, and where.
  std::string model;
  ps2f::Vec4 model_pos{};

  bool operator==(const GimmickState&) const = default;
  std::unique_ptr<EntryGimmick> clone() const override { return std::make_unique<GimmickState>(*this); }
  bool same(const EntryGimmick& other) const override {
    const auto* o = dynamic_cast<const GimmickState*>(&other);
    return o != nullptr && *this == *o;
  }
};

// The templates of the gimmicks' glow rings, which only the disc holds; without them
// boxes and switches have no glow and the water has no ring.
struct GimmickTemplates {
  std::optional<PrimTemplate> box_glow;
  std::vector<PrimTemplate> water_glow;
};

// What the gimmicks of one area share between their frames: the 16-bit random word, the
// requests they leave for the world, the hold flag of the wrapper, the entry object they
// spawn foes through and the glow templates.
struct GimmickArea {
  std::uint16_t word = 0;
  std::vector<GimmickRequest> requests;
  bool hold = false;
  EntryObject* hooks = nullptr;
  GimmickTemplates templates;
  TrailCallbacks callbacks;

  // w = rotate_left_2((w xor 0x1100) - 25939) on 16 bits.
  std::uint16_t draw();
  // The builder and the step as the battle's entry object takes them.
  gimmick::Build builder();
  gimmick::Step stepper();
};

// A 64-bit linear congruential draw: bits 32 to 62 of the new state.
class GimmickRand final : public Rand {
 public:
  std::uint32_t next_u32() override;

 private:
  std::uint64_t x_ = 0;
};

namespace gimetc {

// The gimmick kind an entry's row names; none for a row that does not exist or whose
// entry names no gimmick kind (circles and flags among them).
GimmickKind kind_of(const GimmickTable& table, std::int32_t row);
// The entry's slot and gimmick record, or none when the entry is no gimmick.
std::optional<ObjectBuild> gimmick_for_entry(GimmickArea& host, EntryCx& cx, const EntryPlacement& p, Slot slot);
// The model of a row in its first look; the switch's three looks by element.
std::string box_model(std::int32_t index);
std::string food_model(std::int32_t index);
std::array<std::string, 3> switch_models(std::int32_t element);

// The water's sway: the period and the ratios a / period and period / b.
void set_wave(GimmickWaterBody& w, std::uint32_t period, std::uint32_t a, std::uint32_t b);
// The first resting particle wakes at the symbol, up to 10.0 away and 10.0 up.
void spawn_particle(Rand& rand, GimmickSymbolBody& body);
// One frame of a particle; with a list, its request 34 goes there.
void step_particle(GimmickParticle& p, std::int32_t limit, std::vector<GimmickRequest>* out);
// The symbol's particle transform: turned by three random angles about x, y and z, scaled
// and moved to its light.
ps2f::Mat4 particle_transform(Rand& rand, const GimmickSymbolBody& body, std::uint32_t scale);
// The orientation words of a light shining along the direction: its pitch and heading in
// degrees, the third word 0.
std::array<std::uint32_t, 3> light_angles(const ps2f::Vec4& direction);
// a + b brought back into -pi..pi by one turn.
std::uint32_t angle_add_wrapped(std::uint32_t a, std::uint32_t b);
// Category * 65536 plus the first row of the category with the code, or plus the code's
// low 24 bits without one; category 0 for an unknown letter.
std::uint32_t item_code_by_cat_id(const Tables& tables, std::uint32_t code);
// Whether the area's one-time object is still there.
bool area_object_available(const SaveData& save, std::int32_t area);
// Clears the entry's save bit once used: a permanent entry with a bit, and for a box a
// save flag; areas outside 1 to 160 and bits past 191 are left alone.
void clear_gimmick_save_bit(SaveData& save, std::int32_t area, const GimmickEntry& entry, bool box);
// Records a finished water place (server << 29 | place) unless the list holds it.
void record_water_place(SaveData& save, std::uint32_t word);

}  // namespace gimetc

}  // namespace tovel::battle
