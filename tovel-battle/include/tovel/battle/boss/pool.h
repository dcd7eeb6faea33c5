#pragma once
// A boss body's short-lived objects (shock rings, trails, sparks, debris, remains): a
// fixed pool of 1024 entries made on the first spawn. An object is born from a 64-byte
// blueprint that world combat draws from, and either ages out by its type's lifetime or
// carries a boxed state that its kind's step advances every frame. Freeing is lazy: a
// dead object stays in its entry until the next sweep or step finds it.
//
// A copy of a pool shares its source's entries until either side changes them: a hit's
// attacker snapshot copies every pool of a boss's tree and only reads them, and copying
// 1024 entries per body was most of what the snapshot cost. The side that writes first
// (a spawn, a sweep, a kind step, a mutable `at`) takes its own entries then, so the two
// pools never see each other's changes.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tovel/battle/boss/travel.h"
#include "tovel/battle/boxed.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

struct BattleCtx;
struct BossPart;
class BattleHost;
class PartEffectHost;
namespace ulvareth::third {
struct ThirdForm;
}

// The boxed state of one object; the module that spawns it defines it.
class PoolState {
 public:
  virtual ~PoolState() = default;
  virtual std::unique_ptr<PoolState> clone() const = 0;
  virtual bool same(const PoolState& other) const = 0;
  // The state's words, for a fight's state hash.
  virtual void append_words(std::vector<std::uint32_t>& out) const = 0;
};

// A state that copies what it holds, so a copied body shares nothing with its source.
using PoolBox = CloneBox<PoolState>;

// The 64-byte blueprint of an object and its word. Byte 0 is the object type, byte 1 a second
// byte, then 32-bit words from offset 4: the first word, the second word and so on.
struct PoolBlueprint {
  std::array<std::uint8_t, 64> bytes{};
  std::int32_t word = 0;
  bool operator==(const PoolBlueprint&) const = default;

  std::uint8_t type() const { return bytes[0]; }
  // Word n (1 for the first) of the blueprint.
  std::uint32_t blueprint_word(std::size_t n) const;
  void set_blueprint_word(std::size_t n, std::uint32_t value);
  static PoolBlueprint of_type(std::uint8_t type);
};

inline constexpr std::int64_t kPoolFree = -2, kPoolStateless = -1;

struct PoolObject {
  // -2 free, -1 stateless (also while its state is out for a step), 0 to 9 the state's kind.
  std::int64_t kind = kPoolFree;
  PoolBox state;
  PoolBlueprint blueprint;
  std::int32_t age = 0;
  std::uint32_t fade = 0;
  std::uint8_t alive = 0;
  bool operator==(const PoolObject&) const = default;

  // One frame of the type's lifetime.
  void age_step();
};

// A kind step of an owner's objects: whether to keep the object.
using PoolStep = bool (*)(PoolState& state, PoolObject& object, BattleCtx& ctx);
// A kind step that also acts through the pool's owner: its hits and the objects it leaves.
using OwnedPoolStep = bool (*)(PoolState& state, PoolObject& object, BattleCtx& ctx, BossPart& owner);
// Ulvareth's small objects' step: through the owner, at its own index, with the third
// form's state while the third form steps its pool.
using SmallPoolStep = bool (*)(PoolState& state, PoolObject& object, BattleCtx& ctx, BossPart& owner,
                               std::int32_t index, ulvareth::third::ThirdForm* third);

// Kind 5: a cue timer. The ramp's firing step pushes the cue at the position.
struct CueTimer final : PoolState {
  std::vector<std::uint8_t> buffer;
  Ramp ramp;
  ps2f::Vec4 position;
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<CueTimer>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};

// Kind 6: an effect record of Brannoch's and which of its three steps runs it.
struct EffectRecordState final : PoolState {
  std::uint32_t sub_kind = 0;
  PoolBox record;
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<EffectRecordState>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};

// The answer of one of Brannoch's effect steps: keep or not, and a point it reached.
struct EffectStepAnswer {
  bool keep = true;
  std::optional<ps2f::Vec4> point;
};
using EffectRecordStep = EffectStepAnswer (*)(PoolState& record, BattleHost& host);
// Brannoch's trail, effect and spark steps; absent ones keep their objects unchanged.
struct EffectRecordSteps {
  EffectRecordStep trail = nullptr, effect = nullptr, spark = nullptr;
};

// Zenthra's object steps (kinds 1 to 4), run with an effect host over the part; the
// host's blows go to `hit`.
using EffectObjectStep = bool (*)(PoolState& state, PartEffectHost& host);
// The same hit routine `boss/hosts.h` names; that header cannot come in here.
using BossEffectHit = void (*)(std::int32_t a, std::int32_t b, BossPart& part, BattleCtx& ctx);
struct ZenthraSteps {
  EffectObjectStep kind1 = nullptr, kind2 = nullptr, magic_ball = nullptr, hell = nullptr;
  BossEffectHit hit = nullptr;
};
// Brannoch's effect-object step for kind-0 objects of type 9: the blueprint's second byte and
// first word.
using EffectObjectByteStep = bool (*)(PoolState& state, std::uint8_t second, std::uint32_t first, BattleCtx& ctx);

class ObjectPool {
 public:
  static constexpr std::size_t kEntries = 1024;

  ObjectPool() = default;
  ObjectPool(const ObjectPool& other);
  ObjectPool& operator=(const ObjectPool& other);
  ObjectPool(ObjectPool&&) noexcept = default;
  ObjectPool& operator=(ObjectPool&&) noexcept = default;

  // The index of a fresh stateless object, or -1 when no entry is free.
  std::int32_t alloc(const PoolBlueprint& blueprint);
  // A stateless object, announced with command 7 whether or not an entry was free.
  std::int32_t spawn_at(BattleCtx& ctx, const PoolBlueprint& blueprint, const ps2f::Vec4& position, const ps2f::Vec4& second);
  // An object with a state of the kind (0 to 9); the state is dropped when the pool is
  // full. Announced with command 7 either way.
  std::int32_t spawn(BattleCtx& ctx, std::int64_t kind, const PoolBlueprint& blueprint, std::unique_ptr<PoolState> state,
                     const ps2f::Vec4& position, const ps2f::Vec4& second);

  // Step type 0: dead objects are freed, the others age one frame.
  void sweep();

  // The kind steps. Each walks every entry once: dead objects are freed, stateless ones
  // age, objects of the step's kind run it, others are kept unchanged. With keep-alive
  // set, a kept object keeps the alive byte its step left; without it, alive = keep.
  void step_kind0(BattleCtx& ctx, bool keep_alive, EffectObjectByteStep effect_object);
  void step_zenthra(BossPart& part, BattleCtx& ctx, bool keep_alive, const ZenthraSteps& steps);
  void step_kind5(BattleCtx& ctx, bool keep_alive);
  // A trail step's point goes to `trail_point`; an effect step's point leaves a
  // 71-frame object there.
  void step_kind6(BattleCtx& ctx, bool keep_alive, const EffectRecordSteps& steps, ps2f::Vec4* trail_point);
  void step_kind7(BattleCtx& ctx, bool keep_alive, PoolStep veyla);
  void step_kind8(BattleCtx& ctx, bool keep_alive, PoolStep kormat);
  void step_kind8(BattleCtx& ctx, bool keep_alive, BossPart& owner, OwnedPoolStep kormat);
  void step_kind9(BattleCtx& ctx, bool keep_alive, BossPart& owner, ulvareth::third::ThirdForm* third,
                  SmallPoolStep small);

  std::size_t size() const { return entries_ ? entries_->size() : 0; }
  // The mutable entry is the pool's own; the reference holds until the pool is next
  // copied, since the copy shares the entries again.
  PoolObject& at(std::size_t i);
  const PoolObject& at(std::size_t i) const;
  // Entries in use, dead or alive.
  std::size_t live_count() const { return used_; }
  bool operator==(const ObjectPool& other) const;

  // Runs `step` (answering keep) on every object of `kind` by the rules above.
  template <class F>
  void step_each(std::int64_t kind, bool keep_alive, F&& step);
  // As `step_each` over objects of every kind: step(kind, state, index).
  template <class F>
  void step_all(bool keep_alive, F&& step);

 private:
  using Entries = std::vector<PoolObject>;
  // Marks a pass over the entries for as long as it runs (passes may nest through a step).
  class Pass {
   public:
    explicit Pass(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~Pass() { flag_ = was_; }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

   private:
    bool& flag_;
    bool was_;
  };

  // The entries, this pool's alone from here on (made on first use by `alloc`).
  Entries& own_entries();
  PoolObject& entry(std::size_t i) { return (*entries_)[i]; }
  void put_back(std::size_t i, std::int64_t kind, PoolBox state, bool keep, bool keep_alive);
  void free_entry(PoolObject& o);
  // Absent until the first spawn; possibly shared with copies (see above).
  std::shared_ptr<Entries> entries_;
  // An idle pool's passes end at once.
  std::size_t used_ = 0;
  // A pass holds references into the entries while its steps run, and a step may spawn
  // into the pool; a copy taken meanwhile therefore gets entries of its own at once, so
  // the pass's entries are never shared and never move under it.
  bool in_pass_ = false;
};

template <class F>
void ObjectPool::step_all(bool keep_alive, F&& step) {
  if (used_ == 0) return;
  Entries& entries = own_entries();
  const Pass pass(in_pass_);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    PoolObject& o = entries[i];
    if (o.kind == kPoolFree) continue;
    if (o.alive != 1) {
      free_entry(o);
      continue;
    }
    const std::int64_t own = o.kind;
    if (own == kPoolStateless) {
      o.age_step();
      continue;
    }
    // Entries never move once made, so the step may spawn into this pool or sweep it.
    PoolBox state = std::move(o.state);
    o.kind = kPoolStateless;
    const bool keep = step(own, *state.get(), i);
    put_back(i, own, std::move(state), keep, keep_alive);
  }
}

template <class F>
void ObjectPool::step_each(std::int64_t kind, bool keep_alive, F&& step) {
  step_all(keep_alive, [&](std::int64_t own, PoolState& state, std::size_t i) {
    return own == kind ? step(state, i) : true;
  });
}

}  // namespace tovel::battle
