// The game's effect host of an area: its making, the world's hooks and world combat's
// view. Every call that steps or starts effects first runs the frame's dispatch, then
// moves what the effects raised behind the pending requests, so the area takes them in
// the order they were raised.
#include "tovel/game/fx.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "tovel/data/battle_tables.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/log.h"
#include "tovel/data/store.h"
#include "tovel/world/area.h"
#include "tovel/world/combat.h"
#include "tovel/world/systems/draw.h"
#include "tovel/world/world.h"

namespace tovel::fx {
namespace {

constexpr log::Target kGameFxLog{"tovel_game::fx"};

constexpr std::uint8_t kFourthVolume = 3;
// The magic circle's window: the circle is placed about the origin.
constexpr std::uint32_t kCircleLow = 0xC6BB8000u, kCircleHigh = 0x46BB8000u;  // -24000.0, 24000.0
// A cast's own requests end at this tag; tag 11 gives back a value of the cast.
constexpr std::uint32_t kListEnd = 0xFFFFFFFFu, kCastValue = 11;

// Says once a run what of the host is left for later.
void fx_say_once(bool& said, std::string_view what) {
  if (std::exchange(said, true)) return;
  kGameFxLog.info("{} is not built yet", what);
}

ps2f::Vec4 fx_bounds(const world::Bounds& b) { return {b.x0, b.y0, b.x1, b.y1}; }

effect::EffectView fx_view(const world::WorldState* world, const battle::Camera* camera,
                           const std::optional<effect::ProjectionOverride>& fog) {
  static const battle::Camera kNoCamera;
  const ps2f::Mat4 eye = world ? world->camera.view : ps2f::Mat4::identity();
  const ps2f::Mat4 screen = world ? world->camera.view_projection : ps2f::Mat4::identity();
  effect::EffectView view = effect::EffectView::from_camera(eye, screen, camera ? *camera : kNoCamera);
  return fog ? effect::with_override(view, *fog) : view;
}

bool fx_said_circle = false, fx_said_boss = false;

}  // namespace

std::vector<EffectSound> effect_sounds(std::span<const effect::HostRequest> requests) {
  std::vector<EffectSound> out;
  for (const effect::HostRequest& r : requests) {
    const std::uint32_t t = r.tag();
    if (t != effect::tag::kSoundAt && t != effect::tag::kSound && t != effect::tag::kSoundAtWith &&
        t != effect::tag::kSoundWith) {
      continue;
    }
    const bool placed = t == effect::tag::kSoundAt || t == effect::tag::kSoundAtWith;
    const bool with_note = t == effect::tag::kSoundAtWith || t == effect::tag::kSoundWith;
    EffectSound s;
    s.kind = placed ? 1 : 0;
    if (placed) s.position = {r.words[1], r.words[2], r.words[3], r.words[4]};
    s.sound = static_cast<std::int32_t>(placed ? r.words[5] : r.words[1]);
    if (with_note) s.note = static_cast<std::uint8_t>(placed ? r.words[6] : r.words[2]);
    out.push_back(s);
  }
  return out;
}

DustRequest dust_of(const world::EffectNote& note) {
  const auto low = [](std::uint32_t w) { return static_cast<std::uint16_t>(w & 0xFFFFu); };
  const auto high = [](std::uint32_t w) { return static_cast<std::uint16_t>(w >> 16); };
  DustRequest d;
  d.kind = static_cast<std::int32_t>(note.kind);
  d.first = {{note.value, note.words[0], note.words[1]}, {low(note.words[2]), high(note.words[2])}};
  d.position = note.position;
  d.second = {{note.words[3], note.words[4], note.words[5]}, {low(note.words[6]), high(note.words[6])}};
  return d;
}

GameFx::GameFx(effect::Effects effects, effect::FlyFont font, ArchiveRef files, std::uint8_t volume)
    : effects_(std::move(effects)), font_(std::move(font)), files_(std::move(files)), volume_(volume) {}

GameFx::~GameFx() = default;

std::expected<std::unique_ptr<GameFx>, std::string> GameFx::make(ArchiveRef files, std::uint8_t volume) {
  if (!files) return std::unexpected(std::string("the effects have no file source"));
  // 1. The volume's tables, each of which a port's data may lack.
  const Volume v = Volume::from_index(volume);
  store::Store& tables_in = store::instance();
  auto group = tables_in.group_checked<Effect>(v, store::Group::Effect, &Effect::read);
  if (!group) return std::unexpected(std::move(group.error()));
  auto kanji = tables_in.group_checked<Kanji>(v, store::Group::Kanji, &Kanji::read_checked);
  if (!kanji) return std::unexpected(std::move(kanji.error()));
  auto battle = tables_in.group_checked<Battle>(v, store::Group::Battle, &Battle::read);
  if (!battle) return std::unexpected(std::move(battle.error()));
  const effect::WorldTables tables{
      {**group, (*kanji)->alpha_blend_tbl}, (*kanji)->sprite_color_table.size(), (*battle)->skills};
  return make(tables, std::move(files), volume);
}

std::expected<std::unique_ptr<GameFx>, std::string> GameFx::make(const effect::WorldTables& tables, ArchiveRef files,
                                                                 std::uint8_t volume) {
  if (!files) return std::unexpected(std::string("the effects have no file source"));
  auto effects = effect::Effects::make(tables, *files, volume);
  if (!effects) return std::unexpected(effects.error().display());
  return make_from(std::move(*effects), std::move(files), volume);
}

std::expected<std::unique_ptr<GameFx>, std::string> GameFx::make_from(effect::Effects effects, ArchiveRef files,
                                                                      std::uint8_t volume) {
  // 2. The extra files: the fourth volume's own effects come after the common ones.
  std::vector<std::string_view> extra{"xeffect"};
  if (volume == kFourthVolume) extra.push_back("x81");
  for (std::string_view name : extra) {
    if (auto loaded = effects.files.load(*files, name); !loaded) return std::unexpected(loaded.error().display());
  }
  // 3. The fly font.
  auto font = effect::load_fly_font(*files);
  if (!font) return std::unexpected(font.error().display());
  std::unique_ptr<GameFx> fx(new GameFx(std::move(effects), std::move(*font), std::move(files), volume));
  // 4. The magic circle: without its file or its pattern the area just shows none.
  if (fx->effects_.files.load(*fx->files_, "xmagcir")) {
    fx->portal_ = effect::portal::start(fx->effects_.files, effect::kUnitW, {}, effect::kUnitW,
                                        {kCircleLow, kCircleLow, kCircleHigh, kCircleHigh});
  }
  return fx;
}

FxCallCx GameFx::call_cx() {
  FxCallCx cx;
  cx.random = &random_;
  if (!world_) {
    cx.view = fx_view(nullptr, nullptr, override_);
    return cx;
  }
  world::CombatState& combat = world_->combat;
  cx.scene = &combat.scene;
  cx.members = &combat.members;
  cx.foes = &combat.enemy_states;
  if (combat.shared) cx.tables = &combat.shared->tables;
  cx.acting = combat.player_slot;
  cx.bounds = fx_bounds(world_->wrap_bounds());
  cx.camera = &world_->camera.camera;
  cx.view = fx_view(world_, cx.camera, override_);
  cx.battle_random = &combat.world_random;
  cx.hits = [this](const effect::HostRequest& r) { land_hit(r); };
  return cx;
}

std::optional<world::EffectHit> effect_hit_of(const effect::HostRequest& request) {
  const auto& w = request.words;
  switch (request.tag()) {
    case effect::tag::kHitA:
    case effect::tag::kHitB:
    case effect::tag::kHitE: {
      world::AttackerHit hit;
      // Bit 0 of the tag is the caster flag: only a flagged caster lands its hit.
      if ((request.tag() & 1u) != 0) hit.attacker = w[1];
      hit.target_given = static_cast<std::uint8_t>(w[2]);
      hit.target = w[3];
      hit.action = static_cast<std::int32_t>(w[4]);
      hit.point = {w[5], w[6], w[7], w[8]};
      hit.value = w[9];
      hit.skill = w[10];
      return hit;
    }
    case effect::tag::kHitC:
      return world::ActionStrike{w[1], w[2], static_cast<std::uint8_t>(w[3]), w[4], static_cast<std::int32_t>(w[5]),
                                 w[6]};
    case effect::tag::kHitD:
      return world::PointHit{static_cast<std::uint8_t>(w[1]), w[2], {w[3], w[4], w[5], w[6]}, w[7], w[8]};
    default: return std::nullopt;
  }
}

void GameFx::land_hit(const effect::HostRequest& request) {
  if (!world_) return;
  const std::optional<world::EffectHit> hit = effect_hit_of(request);
  if (!hit) return;
  world::CombatState& combat = world_->combat;
  static const world::AreaCommon kNoArea;
  battle::Notes notes;
  const world::AreaCommon& common = world_->area ? world_->area->base() : kNoArea;
  world::apply_effect_hit(world::combat_link(combat, common, world_->place, notes), *hit);
  combat.waiting_notes.insert(combat.waiting_notes.end(), notes.begin(), notes.end());
}

void GameFx::move_requests() {
  std::vector<effect::HostRequest> raised = std::exchange(effects_.requests, {});
  pending_.insert(pending_.end(), raised.begin(), raised.end());
}

std::vector<effect::HostRequest> GameFx::take_tag(std::uint32_t tag) {
  std::vector<effect::HostRequest> out;
  std::erase_if(pending_, [&](const effect::HostRequest& r) {
    if (r.tag() != tag) return false;
    out.push_back(r);
    return true;
  });
  return out;
}

void GameFx::set_fog(const world::FogBlock& fog) {
  if (fog.flag != 1) {
    override_.reset();
    return;
  }
  override_ = effect::ProjectionOverride{1, fog.near, fog.far, fog.near_percent, fog.far_percent, fog.colour};
}

void GameFx::draw_effect_layer(const world::FxDraw& draw) {
  if (!draw.layers) return;
  // 1. and 2. The elements through the frame's view.
  FxDrawCx cx;
  cx.scene = draw.scene;
  cx.members = draw.members;
  if (draw.player_slot) cx.acting = *draw.player_slot;
  cx.bounds = fx_bounds(draw.wrap);
  cx.view = fx_view(world_, draw.camera, override_);
  effects_.draw_elements(*draw.layers, cx.view);
  // 3. The circles under casting members need the members' circle records (their circle
  //    flag, action state, circle words and pattern list), which no part of world combat
  //    keeps yet, so no circle is drawn under a caster.
  if (portal_) fx_say_once(fx_said_circle, "the magic circle under casting members");
  // 4. The fly texts, anchored through the draw's neutral answers.
  DrawEffectHost host(cx);
  effects_.update_fly_texts(host, false, false);
  effect::FlyTexts::draw(effects_.fly_style, font_, *draw.layers);
  // 5. The ending over the field, through the screen matrix of the world's camera.
  if (scene_ && !scene_->state.done && files_) {
    const ps2f::Mat4 screen = world_ ? world_->camera.view_projection : ps2f::Mat4::identity();
    draw_ending(*scene_, *files_, systems::to_gs_screen_matrix(screen), *draw.layers);
  }
}

void GameFx::draw_particles(const world::FxDraw& draw) {
  if (!draw.layers) return;
  effects_.draw(*draw.layers, fx_view(world_, draw.camera, override_));
}

std::vector<effect::HostRequest> GameFx::take_sounds() {
  std::vector<effect::HostRequest> sounds;
  std::erase_if(pending_, [&](const effect::HostRequest& r) {
    const std::uint32_t t = r.tag();
    if (t == effect::tag::kScreen || t == effect::tag::kSignal || t == effect::tag::kScreenFlash) return false;
    if (t == effect::tag::kSoundAt || t == effect::tag::kSound || t == effect::tag::kSoundAtWith ||
        t == effect::tag::kSoundWith) {
      sounds.push_back(r);
    }
    return true;
  });
  return sounds;
}

void GameFx::set_pending(world::EffectSetup setup) {
  if (setup.player_names) ending_ = std::move(setup.player_names);
}

SpriteItem sprite_item_of(const world::EffectRequest& request) {
  const std::uint32_t flags = request.lead[world::EffectRequest::kLeadFlags];
  SpriteItem item;
  item.layer = static_cast<std::uint8_t>(flags & 0xFFu);
  item.full_blend = ((flags >> 8) & 0xFFu) != 0;
  item.colour_flag = request.kind;
  item.colour = request.value;
  item.file = request.file;
  item.object = request.object;
  item.place = request.position;
  item.draw_a = request.type;
  item.draw_b = request.count;
  return item;
}

// Operation 12: the world's sprite records of the frame (the gates' symbols and what
// world combat left pending), each key resolved once into the host's cache.
void GameFx::start_effects(const world::FxStart& start) {
  if (!start.layers || start.requests.empty() || !files_) return;
  std::vector<SpriteItem> items;
  items.reserve(start.requests.size());
  for (const world::EffectRequest& r : start.requests) items.push_back(sprite_item_of(r));
  const effect::EffectView view = fx_view(world_, start.camera, override_);
  draw_world_sprites(sprites_, effects_.files, *files_, items, view, *start.layers);
}

void GameFx::queue_effect_notes(std::vector<world::EffectNote> notes) {
  for (const world::EffectNote& n : notes) dust_.push_back(dust_of(n));
}

void GameFx::dispatch(FxCallCx& call, std::span<const world::CombatEvent> notices) {
  GameEffectHost host(call);
  for (const world::CombatEvent& n : notices) notice_effects(effects_, host, n);
  const std::vector<DustRequest> dust = std::exchange(dust_, {});
  dust_effects(effects_, host, dust);
  move_requests();
}

void GameFx::update_effects(std::vector<world::HostRequest>&) {
  FxCallCx cx = call_cx();
  dispatch(cx, {});
  GameEffectHost host(cx);
  effects_.update(host);
  move_requests();
}

void GameFx::update_particles(std::vector<world::HostRequest>&) {
  FxCallCx cx = call_cx();
  dispatch(cx, {});
  GameEffectHost host(cx);
  effects_.update_particles(host);
  move_requests();
}

world::SpellAnswer GameFx::start_spell(const world::SpellStart& spell) {
  FxCallCx cx = call_cx();
  GameEffectHost host(cx);
  const auto owner = static_cast<std::uint32_t>(spell.owner);
  // 1. and 2. The owner's entry is made on its first cast, so the copy applies at once.
  if (!effects_.find_owner_entry(owner))
    effects_.start_spell_2(host, owner, spell.spell, 0, spell.caster_flag, spell.caster, spell.target_flag,
                           spell.target);
  if (effect::SpellCast* c = effects_.tasks.find_cast(owner)) {
    c->caster_position = spell.position;
    c->caster_flag = spell.caster_flag, c->caster = spell.caster;
    c->target_flag = spell.target_flag, c->target = spell.target;
    c->frame = spell.frame;
  }
  // 3. The cast's start.
  (void)effects_.start_spell(host, owner);
  // 4. The cast's own requests: values of the cast stay with it, the rest go on.
  for (const effect::HostRequest& r : std::exchange(effects_.requests, {})) {
    if (r.tag() == kListEnd) break;
    if (r.tag() != kCastValue) pending_.push_back(r);
  }
  world::SpellAnswer answer;
  if (const effect::SpellCast* c = effects_.tasks.find_cast(owner)) {
    answer.entry = static_cast<std::int32_t>(c - effects_.tasks.spells.data());
  }
  return answer;
}

void GameFx::release_owner(std::int32_t owner) {
  effects_.release_owner(static_cast<std::uint32_t>(owner));
  anchors_.erase(owner);
}

std::optional<std::int32_t> GameFx::attach_prop(const world::PropAttach& prop) {
  auto at = anchors_.find(prop.owner);
  if (at == anchors_.end()) {
    // 1. The file, read once: a file that fails stays none, so it is not read again.
    auto [file, fresh] = model_files_.try_emplace(prop.file);
    if (fresh && files_) {
      if (auto loaded = desktop::QrsFile::load(*files_, prop.file)) file->second = std::move(*loaded);
    }
    if (!file->second) return std::nullopt;
    // 2. Its clip, one entry per owner.
    std::optional<chara::Pose> pose = chara::Pose::make(*file->second, fmt::format("ANM_{}", prop.file));
    if (!pose) return std::nullopt;
    at = anchors_.insert_or_assign(prop.owner, Anchor{file->second, std::move(*pose)}).first;
  }
  // 3. Each ask moves the anchor on by a frame.
  (void)at->second.pose.advance(*at->second.file);
  return prop.owner;
}

void GameFx::start_boss(std::int32_t, std::vector<world::HostRequest>&) {
  FxCallCx cx = call_cx();
  dispatch(cx, {});
  GameEffectHost host(cx);
  (void)effects_.start_boss(host);
  move_requests();
}

void GameFx::dispatch_request(const world::EffectRequest&) {
  FxCallCx cx = call_cx();
  dispatch(cx, {});
}

// World combat's hand-overs: the action step's effect update, the late step's particles,
// and a boss fight's start and dispatch, each after the notices it was handed.
void GameFx::combat_phase(world::CombatPhase phase, const world::CombatView& view) {
  FxCallCx cx = call_cx();
  dispatch(cx, view.events);
  GameEffectHost host(cx);
  switch (phase) {
    case world::CombatPhase::EffectUpdate: effects_.update(host); break;
    case world::CombatPhase::Particles:
    case world::CombatPhase::FrameEnd: effects_.update_particles(host); break;
    case world::CombatPhase::BossEffects: (void)effects_.start_boss(host); break;
    // The hand-off needs the bosses' effect-system lists and the engine's second boss
    // start, neither built yet.
    case world::CombatPhase::Dispatch: fx_say_once(fx_said_boss, "the boss fight's effect hand-off"); break;
  }
  move_requests();
}

}  // namespace tovel::fx
