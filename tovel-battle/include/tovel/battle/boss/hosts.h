#pragma once
// What boss code that is not a body sees of the battle: the battle context through a
// small interface, the effect host of a boss's effect objects, and the stand-ins the
// framework puts in place of riv everi when it runs boss code outside riv everi's boss
// step (a hit delivered between frames, an effect object stepped by its pool).
#include <array>
#include <cstdint>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/boss/command.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

struct BattleCtx;
struct BossPart;

// The battle context seen through an interface, as Brannoch's acts and effect records use it.
class BattleHost {
 public:
  virtual ~BattleHost() = default;
  virtual Rand& rand() = 0;
  virtual ps2f::Vec4 unwrap_point(const ps2f::Vec4& point) = 0;
  virtual ps2f::Vec4 wrap_point(const ps2f::Vec4& point) = 0;
  // The plane distance, rooted in the volume's precision.
  virtual std::uint32_t plane_distance(const ps2f::Vec4& a, const ps2f::Vec4& b) = 0;
  virtual void push_command(BattleCommand command) = 0;
};

// A `BattleHost` over a whole battle context.
class BattleCtxHost final : public BattleHost {
 public:
  explicit BattleCtxHost(BattleCtx& ctx) : ctx_(ctx) {}
  Rand& rand() override;
  ps2f::Vec4 unwrap_point(const ps2f::Vec4& point) override;
  ps2f::Vec4 wrap_point(const ps2f::Vec4& point) override;
  std::uint32_t plane_distance(const ps2f::Vec4& a, const ps2f::Vec4& b) override;
  void push_command(BattleCommand command) override;

 private:
  BattleCtx& ctx_;
};

// An effect object's request, its kind first; each kind reads its own fields.
struct EffectRequest {
  // 0, 1, 2 and 8 start an effect; 3 a cue; 4 a screen change; 5 the view's two points; 6
  // a view mode; 7 a shake; 9 a placed effect; 10 nothing.
  std::uint32_t kind = 10;
  // Kinds 0, 1, 2 and 8: the request's first 56 bytes (the kind word first) and the
  // 16-bit value after them.
  std::array<std::uint8_t, 56> head{};
  std::uint16_t head_value = 0;
  // Kind 3: the cue and its byte.
  std::int32_t cue = 0;
  std::uint8_t cue_byte = 0;
  // Kind 4: the sub-kind, three bytes and the value.
  std::uint8_t sub_kind = 0;
  std::array<std::uint8_t, 3> bytes{};
  std::int32_t value = 0;
  // Kind 5: the two view points; kind 7: the shake's scale in `first`.
  ps2f::Vec4 first, second;
  // Kind 6.
  std::int32_t mode = 0;
  // Kind 9.
  std::array<std::uint8_t, 16> placement{};

  // A start request of kind 0, 1, 2 or 8 with the kind word written into its head.
  static EffectRequest start(std::uint32_t kind, std::uint16_t value);
};

// What a boss's effect object sees.
class BossEffectHost {
 public:
  virtual ~BossEffectHost() = default;
  // (third-kind value, first-kind value).
  virtual std::pair<std::int32_t, std::int32_t> values() = 0;
  virtual std::uint32_t random() = 0;
  virtual void inflict(std::int32_t a, std::int32_t b) = 0;
  virtual void request(const EffectRequest& request) = 0;
};

// The boss effects' hit routine that `PartEffectHost::inflict` hands its values to; it
// comes with the boss definitions.
using BossEffectHit = void (*)(std::int32_t a, std::int32_t b, BossPart& part, BattleCtx& ctx);

// The host of an effect object in a body's pool: every request kind.
class PartEffectHost final : public BossEffectHost {
 public:
  PartEffectHost(BossPart& part, BattleCtx& ctx, std::int32_t third_value, std::int32_t first_value,
                 BossEffectHit hit = nullptr)
      : part_(part), ctx_(ctx), third_(third_value), first_(first_value), hit_(hit) {}
  std::pair<std::int32_t, std::int32_t> values() override { return {third_, first_}; }
  std::uint32_t random() override;
  void inflict(std::int32_t a, std::int32_t b) override;
  void request(const EffectRequest& request) override;

 private:
  BossPart& part_;
  BattleCtx& ctx_;
  std::int32_t third_, first_;
  BossEffectHit hit_;
};

// The host of an effect started outside any body: effect starts only.
class LightEffectHost final : public BossEffectHost {
 public:
  explicit LightEffectHost(BattleCtx& ctx) : ctx_(ctx) {}
  std::pair<std::int32_t, std::int32_t> values() override;
  std::uint32_t random() override;
  void inflict(std::int32_t, std::int32_t) override {}
  void request(const EffectRequest& request) override;

 private:
  BattleCtx& ctx_;
};

// Riv everi's world while boss code runs outside its boss step: a point comes back
// unchanged and nothing is in the way.
class PlaceholderWorld final : public BattleWorld {};
PlaceholderWorld& placeholder_world();

// The random source of a temporary context when the fight gives none: the 64-bit LCG
// from state 1, fresh for each delivery.
inline Lcg64 placeholder_rand() { return Lcg64(1); }

// The record world combat's boss-part callbacks work on.
struct PartCallbackRecord {
  std::uint8_t flag = 0;
  std::array<std::uint8_t, 16> value{};
  bool operator==(const PartCallbackRecord&) const = default;
};

// World combat's seven callbacks for boss parts, in slot order.
class BossPartCallbacks {
 public:
  virtual ~BossPartCallbacks() = default;
  virtual void set_flag(PartCallbackRecord& record, std::uint8_t flag) = 0;
  virtual std::int32_t clear_value(PartCallbackRecord& record) = 0;
  virtual void touch(PartCallbackRecord& record) = 0;
  virtual void first_word(PartCallbackRecord& record, std::int32_t& out) = 0;
  virtual void second_word(PartCallbackRecord& record, std::int32_t& out) = 0;
  virtual std::int32_t answer(PartCallbackRecord& record) = 0;
  virtual void third_word(PartCallbackRecord& record, std::int32_t& out) = 0;
};

// The callbacks of a temporary context: they keep the record's flag, clear its value and
// answer 0.
class PlaceholderPartCallbacks final : public BossPartCallbacks {
 public:
  void set_flag(PartCallbackRecord& record, std::uint8_t flag) override { record.flag = flag; }
  std::int32_t clear_value(PartCallbackRecord& record) override {
    record.value = {};
    return 0;
  }
  void touch(PartCallbackRecord&) override {}
  void first_word(PartCallbackRecord&, std::int32_t& out) override { out = 0; }
  void second_word(PartCallbackRecord&, std::int32_t& out) override { out = 0; }
  std::int32_t answer(PartCallbackRecord&) override { return 0; }
  void third_word(PartCallbackRecord&, std::int32_t& out) override { out = 0; }
};

// The three operations the pool's effect-object steps are handed; its first answers true
// in the framework's stand-in, the other two are the boss definitions'.
class EffectObjectOps {
 public:
  virtual ~EffectObjectOps() = default;
  virtual bool ready() { return true; }
};

}  // namespace tovel::battle
