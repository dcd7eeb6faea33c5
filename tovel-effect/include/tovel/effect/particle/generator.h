#pragma once
// The particle system of an effect world: a fixed pool of particle records, the running
// generators that emit into it in start order, four static generators that only lend
// their force fields to direct starts, and the generators kept alive while particles
// still obey them. Every random draw comes from the host in a fixed order, so the same
// host sequence gives the same particles bit for bit. Floats are console float bits.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/element.h"
#include "tovel/effect/particle/one.h"
#include "tovel/effect/particle/tables.h"

namespace tovel::effect {
struct BossGenerators;
struct EffectCx;
}  // namespace tovel::effect

namespace tovel::effect::particle {

// When a generator keeps emitting: kind -1 always, 0 as the host says, 1 while one of
// an element's four condition words is set, 2 while an element's flag word is.
struct GeneratorCondition {
  std::int16_t kind = -1;
  std::int16_t code = 0;
  std::uint32_t index = 0;
  std::uint64_t element = 0;
  std::uint64_t slot = 0;
};

namespace state {
inline constexpr std::uint8_t kRunning = 0, kFollowed = 1, kFinishing = 2, kKilled = 3;
}

struct Generator {
  std::array<std::optional<ForceField>, 4> force_fields{};
  GeneratorCondition condition;
  EffectLink rotation_link, position_link, target_link;
  GeneratorRow row;
  std::uint64_t reference = ~0ull;
  ps2f::Vec4 rotation;
  ps2f::Vec4 position;
  ps2f::Vec4 target;
  ps2f::Vec4 position_offset, target_offset;
  ps2f::Mat4 matrix;
  std::uint16_t priority_flag = 0, priority = 0;
  std::uint32_t rate = 0;
  std::uint32_t accumulator = 0;
  std::int32_t id = 0;
  std::int16_t live_particles = 0;
  std::int16_t age = 0;
  std::int16_t max_age = 0;
  std::int16_t life = 0;
  std::int16_t emitted = 0;
  std::uint16_t angle_offset = 0;
  std::int16_t texture_override = -1;
  std::uint8_t distance_fade = 1;
  std::uint8_t attached = 0;
  std::uint8_t relative = 0;
  std::uint8_t paused = 0;
  std::uint8_t remove = 0;
  std::uint8_t group = 0;
  std::uint8_t state = 0;

  bool has_row() const { return row.random_roll != 2; }

  // A generator of the row (none: the default generator that never emits on its own),
  // override k replacing the row's force field k; the id is the counter's, then counted.
  static Generator from_row(const GeneratorRow* row, const std::array<std::optional<ForceField>, 4>& overrides,
                            const std::vector<ForceField>& table, std::int32_t& next_id);

  // A boss generator by its row's id, force field k from field id k (0 and unknown ids
  // leave the place empty); none when the id names no row. Not added yet.
  static std::optional<Generator> from_boss_row(const BossGenerators& tables, EffectCx& cx, std::uint32_t id,
                                                const std::array<std::uint32_t, 4>& fields);
  // The same with the row's column 8 and column 9 replaced first.
  static std::optional<Generator> from_boss_row_2(const BossGenerators& tables, EffectCx& cx, std::uint32_t id,
                                                  const std::array<std::uint32_t, 4>& fields, std::int16_t value16,
                                                  std::uint32_t value32);
  // The first option makes a fixed burst (columns 9 and 15 at 50.0 and 20.0) and sets
  // column 8; the second, when given, sets column 8 over it.
  static std::optional<Generator> from_boss_row_3(const BossGenerators& tables, EffectCx& cx, std::uint32_t id,
                                                  const std::array<std::uint32_t, 4>& fields,
                                                  std::optional<std::int16_t> first,
                                                  std::optional<std::int16_t> second);
};

struct StaticId {
  std::uint32_t present = 0;
  std::int32_t id = 0;
};

class Particles {
 public:
  static constexpr std::size_t kSmokeA = 0, kSmokeB = 1, kPhotonA = 2, kPhotonB = 3;

  std::vector<Generator> live;
  // A slot is freed by its particle's step in `update`, by `make` or by `free_all`, never
  // by a write from outside: the search trusts a pool it found full to stay full until then.
  std::vector<Particle> pool;
  std::vector<Generator> statics;
  std::vector<Generator> retired;
  std::vector<Generator> added;
  std::array<StaticId, 4> static_ids{};
  std::uint32_t search_back = 0;
  std::int32_t next_generator_id = 0;
  std::uint32_t next_serial = 0;
  std::uint16_t generator_count = 0;
  std::uint16_t particle_count = 0;
  std::uint16_t emitted = 0;
  std::uint8_t group_pause = 0;
  std::uint8_t stream = 0;

  // A pool of free records and the four static generators from the files' tables.
  static Particles make(std::size_t pool_size, bool stream, const ParticleTables& tables);

  void start_statics(const ParticleTables& tables);
  std::int32_t add_generator(const Generator& g);
  void update(ParticleCx& cx);
  // One particle from live generator `index`; false when the pool is full.
  bool emit(std::size_t index, ParticleCx& cx);

  // The generator of that id in the live, static and retired lists, in that order.
  Generator* find_generator(std::int32_t id);
  // The next free slot in the alternating search, flipping its direction.
  std::optional<std::size_t> free_slot();
  // Every slot free again, and no particle counted.
  void free_all();

 private:
  // The last search found no free slot and no slot has been freed since, so a full pool
  // is not searched again at every emission it refuses.
  bool known_full = false;

  void run_generator(std::size_t i, ParticleCx& cx);
  void emit_count(std::size_t i, std::int64_t n, ParticleCx& cx);
};

}  // namespace tovel::effect::particle
