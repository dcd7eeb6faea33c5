#pragma once
// What boss code that is not a body sees of the battle: the battle context through a
// small interface, the effect host of a boss's effect objects, and the stand-ins the
// framework puts in place of riv everi when it runs boss code outside riv everi's boss
// step (a hit delivered between frames, an effect object stepped by its pool).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

// One node a boss part asked the host to pose: found, where it stands and its second
// matrix (the identity when the node has none).
struct NodeResult {
  std::uint32_t found = 0;
  ps2f::Vec4 position;
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
  bool operator==(const NodeResult&) const = default;
};

// What boss parts ask riv everi about hit volumes and model nodes, in slot order.
class BossPartHost {
 public:
  virtual ~BossPartHost() = default;
  // 0: on registers the volume when it is not, off removes it when it is; the
  // registered byte then follows `on`.
  virtual void set_volume(Slot slot, HitVolume& volume, bool on) = 0;
  // 1: the volume moved through the meshes, its second vector written back; whether
  // anything (wall or ground) met it.
  virtual bool move_volume(Slot slot, HitVolume& volume) = 0;
  // 2: the registered entry rewritten from the volume.
  virtual void update_volume(Slot slot, const HitVolume& volume) = 0;
  // 3: the first point a sweep between the two points hits.
  virtual std::optional<ps2f::Vec4> ray_point(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask) = 0;
  // 4: where the named node of the slot's model stands.
  virtual std::optional<ps2f::Vec4> node_position(Slot slot, std::string_view node) = 0;
  // 5: the named nodes of the object posed at the time word; false without a model.
  virtual bool node_matrices(Slot slot, std::string_view object, std::uint64_t time,
                             std::span<const std::string> nodes, std::span<NodeResult> out) = 0;
  // 6: the follow head of the slot's follow record.
  virtual std::optional<ps2f::Vec4> follow_point(Slot slot) = 0;
};

// The host of a call that touches no world data: a volume only keeps its registered
// byte, a move finds nothing and clears the second vector, every question has no answer.
class NullBossPartHost final : public BossPartHost {
 public:
  void set_volume(Slot, HitVolume& volume, bool on) override { volume.registered = on ? 1 : 0; }
  bool move_volume(Slot, HitVolume& volume) override {
    volume.b = {};
    return false;
  }
  void update_volume(Slot, const HitVolume&) override {}
  std::optional<ps2f::Vec4> ray_point(const ps2f::Vec4&, const ps2f::Vec4&, std::uint32_t) override {
    return std::nullopt;
  }
  std::optional<ps2f::Vec4> node_position(Slot, std::string_view) override { return std::nullopt; }
  bool node_matrices(Slot, std::string_view, std::uint64_t, std::span<const std::string>,
                     std::span<NodeResult>) override {
    return false;
  }
  std::optional<ps2f::Vec4> follow_point(Slot) override { return std::nullopt; }
};

// The three operations the pool's effect-object steps are handed; its first answers true
// in the framework's stand-in, the other two are the boss definitions'.
class EffectObjectOps {
 public:
  virtual ~EffectObjectOps() = default;
  virtual bool ready() { return true; }
};

}  // namespace tovel::battle
