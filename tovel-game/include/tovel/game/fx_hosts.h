#pragma once
// The game's answers to the effect code: `GameEffectHost` answers from the battle while
// world combat calls the effect host, `DrawEffectHost` gives neutral answers for all the
// battle alone knows while the effect layer is drawn. Both are built on the caller's
// stack for one call and keep nothing of their own.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "tovel/battle/camera.h"
#include "tovel/battle/enemy_motion.h"
#include "tovel/battle/scene.h"
#include "tovel/data/lcg64.h"
#include "tovel/effect/host.h"
#include "tovel/world/records.h"
#include "tovel/world/scene.h"

namespace tovel::battle {
struct Tables;
}

namespace tovel::fx {

// What one call of world combat shows the effect host: the battle's slots, member records
// and foe states, the acting character, the wrap window, the view, the camera, the two
// random generators and the call's time and host values. Every pointer may be null: an
// area without a battle answers neutrally.
struct FxCallCx {
  const battle::Scene* scene = nullptr;
  const std::map<battle::Slot, world::MemberRecord>* members = nullptr;
  const std::vector<battle::EnemyState>* foes = nullptr;
  // The battle tables a foe's size class is read from; none answers every class 0.
  const battle::Tables* tables = nullptr;
  std::optional<battle::Slot> acting;
  ps2f::Vec4 bounds;
  effect::EffectView view;
  const battle::Camera* camera = nullptr;
  effect::Lcg31* random = nullptr;
  Lcg64* battle_random = nullptr;
  std::array<std::uint32_t, 3> time{1, 0, 0};
  std::uint32_t host_value = 0;
  // Where the effects' hit requests go; none drops them.
  std::function<void(const effect::HostRequest&)> hits;
};

// What the effect layer's draw shows: the slots, member records, acting character, wrap
// window and view.
struct FxDrawCx {
  const battle::Scene* scene = nullptr;
  const std::map<battle::Slot, world::MemberRecord>* members = nullptr;
  std::optional<battle::Slot> acting;
  ps2f::Vec4 bounds;
  effect::EffectView view;
};

// Whether an id names a boss part (top byte 5) rather than a scene slot.
constexpr bool is_boss_part(std::uint32_t id) { return (id >> 24) == 5u; }

class GameEffectHost final : public effect::EffectHost {
 public:
  explicit GameEffectHost(FxCallCx& cx) : cx_(cx) {}

  std::uint32_t random() override;
  ps2f::Vec4 subject_position() override;
  ps2f::Vec4 bounds() override { return cx_.bounds; }
  const effect::EffectView& view() override { return cx_.view; }
  ps2f::Vec4 chara_position(std::uint32_t chara) override;
  ps2f::Vec4 object_position(std::uint32_t object) override;
  std::uint32_t chara_height(std::uint32_t chara) override;
  std::uint32_t chara_width(std::uint32_t chara) override;
  bool chara_flag(std::uint32_t chara) override;
  std::uint32_t chara_flags(std::uint32_t chara) override;
  std::int32_t party_index(std::uint32_t chara) override;
  std::uint32_t fly_panel_line(std::uint32_t) override { return 0; }
  bool fly_panel_ready(std::uint32_t) override { return true; }
  bool fly_panel_active(std::uint32_t) override { return false; }
  std::uint32_t chara_size_class(std::uint32_t chara) override;
  std::int32_t chara_param(std::uint32_t chara, std::uint32_t which) override;
  std::uint32_t chara_state(std::uint32_t chara) override;
  std::uint32_t battle_random() override;
  ps2f::Vec4 chara_point(std::uint32_t chara, std::uint16_t code) override;
  std::uint32_t chara_value(std::uint32_t index, std::int16_t code) override;
  ps2f::Vec4 wrapped_origin(std::uint32_t chara) override;
  std::optional<std::uint32_t> paired_chara(std::uint32_t) override { return std::nullopt; }
  std::uint32_t ground_query(const ps2f::Vec4& point) override;
  std::uint32_t chara_value_of(std::int16_t kind, std::int16_t code, std::uint32_t index) override;
  std::array<std::uint32_t, 3> time_pair() override { return cx_.time; }
  std::uint32_t host_value() override { return cx_.host_value; }
  std::uint32_t ground_below(const ps2f::Vec4&) override { return 0x461AB000u; }
  std::uint32_t ground_query_mask(const ps2f::Vec4& point, std::uint32_t mask) override;
  std::uint32_t ground_hit(const ps2f::Vec4&, ps2f::Vec4&, std::uint32_t) override { return 0xBF800000u; }
  ps2f::Vec4 camera_angles(const ps2f::Vec4& angles) override;
  void request(const effect::HostRequest& request) override;

 private:
  const battle::Chara* slot(std::uint32_t chara) const;
  FxCallCx& cx_;
};

class DrawEffectHost final : public effect::EffectHost {
 public:
  explicit DrawEffectHost(const FxDrawCx& cx) : cx_(cx) {}

  std::uint32_t random() override { return 0; }
  ps2f::Vec4 subject_position() override;
  ps2f::Vec4 bounds() override { return cx_.bounds; }
  const effect::EffectView& view() override { return cx_.view; }
  ps2f::Vec4 chara_position(std::uint32_t chara) override;
  ps2f::Vec4 object_position(std::uint32_t object) override;
  std::uint32_t chara_height(std::uint32_t chara) override;
  std::uint32_t chara_width(std::uint32_t chara) override;
  bool chara_flag(std::uint32_t chara) override;
  std::uint32_t chara_flags(std::uint32_t) override { return 0; }
  std::int32_t party_index(std::uint32_t) override { return -1; }
  std::uint32_t fly_panel_line(std::uint32_t) override { return 0; }
  bool fly_panel_ready(std::uint32_t) override { return true; }
  bool fly_panel_active(std::uint32_t) override { return false; }
  std::uint32_t chara_size_class(std::uint32_t) override { return 0; }
  std::int32_t chara_param(std::uint32_t, std::uint32_t) override { return -1; }
  std::uint32_t chara_state(std::uint32_t) override { return 0; }
  std::uint32_t battle_random() override { return 0; }
  ps2f::Vec4 chara_point(std::uint32_t chara, std::uint16_t code) override;
  std::uint32_t chara_value(std::uint32_t, std::int16_t) override { return 1; }
  ps2f::Vec4 wrapped_origin(std::uint32_t chara) override;
  std::optional<std::uint32_t> paired_chara(std::uint32_t) override { return std::nullopt; }
  std::uint32_t ground_query(const ps2f::Vec4&) override { return 0; }
  std::uint32_t chara_value_of(std::int16_t, std::int16_t, std::uint32_t) override { return 1; }
  std::array<std::uint32_t, 3> time_pair() override { return {1, 0, 0}; }
  std::uint32_t host_value() override { return 0; }
  std::uint32_t ground_below(const ps2f::Vec4&) override { return 0x461AB000u; }
  std::uint32_t ground_query_mask(const ps2f::Vec4& point, std::uint32_t) override { return point.z; }
  std::uint32_t ground_hit(const ps2f::Vec4&, ps2f::Vec4&, std::uint32_t) override { return 0xBF800000u; }
  ps2f::Vec4 camera_angles(const ps2f::Vec4& angles) override { return angles; }
  void request(const effect::HostRequest&) override {}

 private:
  const battle::Chara* slot(std::uint32_t chara) const;
  const FxDrawCx& cx_;
};

}  // namespace tovel::fx
