// The answers the effect code gets: from the battle while world combat calls the effect
// host, neutral ones while the effect layer is drawn. An id past the slots, an absent
// member record or an empty foe state always gives the neutral, zero, 0 or -1 answer,
// never a read past a table.
#include "tovel/game/fx_hosts.h"

#include "tovel/battle/chara.h"
#include "tovel/battle/tables.h"

namespace tovel::fx {
namespace {

constexpr ps2f::Vec4 kZero{0, 0, 0, 0};
constexpr std::uint16_t kBodyPoint = 64, kMemberPoint = 96;
constexpr std::int16_t kSlotValue = 228, kMemberValue = 480;

const battle::Chara* scene_slot(const battle::Scene* scene, std::uint32_t chara) {
  if (!scene || chara >= scene->slot_count()) return nullptr;
  return &scene->at(chara);
}

const world::MemberRecord* member_of(const std::map<battle::Slot, world::MemberRecord>* members,
                                     std::uint32_t chara) {
  if (!members) return nullptr;
  const auto it = members->find(chara);
  return it == members->end() ? nullptr : &it->second;
}

bool live_foe(const std::vector<battle::EnemyState>* foes, std::uint32_t index) {
  return foes && index < foes->size() && (*foes)[index].tag != battle::EnemyState::kEmpty;
}

ps2f::Vec4 position_or_neutral(const battle::Chara* c) { return c ? c->pos : effect::kUnitW; }

}  // namespace

const battle::Chara* GameEffectHost::slot(std::uint32_t chara) const { return scene_slot(cx_.scene, chara); }

std::uint32_t GameEffectHost::random() { return cx_.random ? cx_.random->next() : 0; }

ps2f::Vec4 GameEffectHost::subject_position() {
  return cx_.acting ? position_or_neutral(slot(static_cast<std::uint32_t>(*cx_.acting))) : effect::kUnitW;
}

// Boss parts are not handed to the host yet: a part's id indexes the scene by the whole
// id, which lies past the slots, as the console did without a part interface.
ps2f::Vec4 GameEffectHost::chara_position(std::uint32_t chara) { return position_or_neutral(slot(chara)); }

ps2f::Vec4 GameEffectHost::object_position(std::uint32_t object) {
  if (live_foe(cx_.foes, object)) return position_or_neutral(slot(object));
  if (const world::MemberRecord* m = member_of(cx_.members, object)) return m->position;
  return kZero;
}

// The slot records carry no size values the effects could read yet: every character is
// answered as without size.
std::uint32_t GameEffectHost::chara_height(std::uint32_t) { return 0; }
std::uint32_t GameEffectHost::chara_width(std::uint32_t) { return 0; }

bool GameEffectHost::chara_flag(std::uint32_t chara) { return cx_.scene && cx_.scene->contains(chara); }

std::uint32_t GameEffectHost::chara_flags(std::uint32_t chara) {
  const battle::Chara* c = slot(chara);
  return c ? c->flags() : 0;
}

std::int32_t GameEffectHost::party_index(std::uint32_t) { return -1; }

// A live foe's size class is its spawn record's foe row's; a flagged spawn has none.
std::uint32_t GameEffectHost::chara_size_class(std::uint32_t index) {
  if (!cx_.tables || !live_foe(cx_.foes, index)) return 0;
  const battle::FoeSpawn& spawn = (*cx_.foes)[index].spawn;
  return static_cast<std::uint32_t>(cx_.tables->size_class_of(spawn.flags, spawn.row));
}

std::int32_t GameEffectHost::chara_param(std::uint32_t chara, std::uint32_t) {
  const battle::Chara* c = slot(chara);
  return c ? battle::dominant_element(*c, false) : -1;
}

std::uint32_t GameEffectHost::chara_state(std::uint32_t chara) {
  const battle::Chara* c = slot(chara);
  return c ? c->state : 0;
}

std::uint32_t GameEffectHost::battle_random() { return cx_.battle_random ? cx_.battle_random->next() : 0; }

ps2f::Vec4 GameEffectHost::chara_point(std::uint32_t chara, std::uint16_t code) {
  if (code == kBodyPoint) return position_or_neutral(slot(chara));
  if (code == kMemberPoint) {
    if (live_foe(cx_.foes, chara)) return position_or_neutral(slot(chara));
    if (const world::MemberRecord* m = member_of(cx_.members, chara)) return m->position;
    return kZero;
  }
  return effect::kUnitW;
}

// The slot's own value of code 228 and the member records' places of code 480 are not
// kept by the port's slots yet: both answer as an absent entry does.
std::uint32_t GameEffectHost::chara_value(std::uint32_t, std::int16_t code) {
  return code == kSlotValue || code == kMemberValue ? 0 : 1;
}

ps2f::Vec4 GameEffectHost::wrapped_origin(std::uint32_t chara) {
  return effect::wrap_position(chara_position(chara), subject_position(), cx_.bounds);
}

// The field's hit set is not lent to the effect host yet: the ground answers nothing
// below, no surface flags.
std::uint32_t GameEffectHost::ground_query(const ps2f::Vec4&) { return 0; }
std::uint32_t GameEffectHost::ground_query_mask(const ps2f::Vec4& point, std::uint32_t) { return point.z; }

std::uint32_t GameEffectHost::chara_value_of(std::int16_t kind, std::int16_t code, std::uint32_t index) {
  (void)kind;
  return chara_value(index, code);
}

ps2f::Vec4 GameEffectHost::camera_angles(const ps2f::Vec4& angles) {
  return cx_.camera ? cx_.camera->angles_at(cx_.camera->selector, angles) : angles;
}

void GameEffectHost::request(const effect::HostRequest& request) {
  switch (request.tag()) {
    case effect::tag::kHitA:
    case effect::tag::kHitB:
    case effect::tag::kHitC:
    case effect::tag::kHitD:
    case effect::tag::kHitE:
      if (cx_.hits) cx_.hits(request);
      return;
    default: return;
  }
}

const battle::Chara* DrawEffectHost::slot(std::uint32_t chara) const { return scene_slot(cx_.scene, chara); }

ps2f::Vec4 DrawEffectHost::subject_position() {
  return cx_.acting ? position_or_neutral(slot(static_cast<std::uint32_t>(*cx_.acting))) : effect::kUnitW;
}

ps2f::Vec4 DrawEffectHost::chara_position(std::uint32_t chara) { return position_or_neutral(slot(chara)); }

ps2f::Vec4 DrawEffectHost::object_position(std::uint32_t object) {
  const world::MemberRecord* m = member_of(cx_.members, object);
  return m ? m->position : kZero;
}

std::uint32_t DrawEffectHost::chara_height(std::uint32_t) { return 0; }
std::uint32_t DrawEffectHost::chara_width(std::uint32_t) { return 0; }

bool DrawEffectHost::chara_flag(std::uint32_t chara) { return cx_.scene && cx_.scene->contains(chara); }

ps2f::Vec4 DrawEffectHost::chara_point(std::uint32_t chara, std::uint16_t code) {
  if (code == kBodyPoint) return position_or_neutral(slot(chara));
  if (code == kMemberPoint) return object_position(chara);
  return effect::kUnitW;
}

ps2f::Vec4 DrawEffectHost::wrapped_origin(std::uint32_t chara) {
  return effect::wrap_position(chara_position(chara), subject_position(), cx_.bounds);
}

}  // namespace tovel::fx
