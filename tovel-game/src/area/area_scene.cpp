// The area scene's mode operations: the requests it hands the session, its status line,
// its pace, its place actions, and the generators it lends the field UI.
#include "tovel/game/area_scene.h"

#include <algorithm>
#include <bit>
#include <utility>

#include <fmt/format.h>

#include "area_log.h"
#include "tovel/event/vm/vm.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_entry.h"
#include "tovel/game/area_ride.h"
#include "tovel/game/session.h"
#include "tovel/world/fx.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

// The status line names the nearest foes only: a field may hold sixteen groups.
constexpr std::size_t kFoesShown = 3;

constexpr std::array<std::string_view, 30> kStageNames{
    "count",          "game over",       "events",        "take output",    "world flags",   "ride",
    "message answer", "input hook",      "map button",    "game-over start", "menu orders",  "field-UI reset",
    "field UI",       "stream picture",  "world step",    "effect music",   "gate stream",   "member commands",
    "notices",        "effect sounds",   "merchant sound", "notice screens", "map and HUD",  "flash fade",
    "fades",          "markers",         "overlay",       "place code",     "entry screen",  "output",
};
constexpr std::array<std::string_view, 8> kFieldUiStageNames{
    "streams", "mount", "map wait", "party cards", "other cards", "run", "drain", "close after menu",
};

float float_of(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// The place a scene's place record names: the previous and current kind, number, area
// word and sub number, which decide whether the music changes.
struct MusicPlace {
  std::int32_t kind, previous_kind, place, previous_place, area, previous_area, sub, previous_sub;
  bool changed() const {
    return kind != previous_kind || place != previous_place || area != previous_area || sub != previous_sub;
  }
};

MusicPlace music_place(const world::TownState& t) {
  return {t.kind, t.previous_kind, t.place, t.previous_place, t.dungeon, t.previous_dungeon, t.section, t.previous_section};
}

}  // namespace

std::string_view stage_name(AreaStage stage) { return kStageNames[static_cast<std::size_t>(stage)]; }
std::string_view stage_name(FieldUiStage stage) { return kFieldUiStageNames[static_cast<std::size_t>(stage)]; }

AreaScene::AreaScene() = default;
AreaScene::~AreaScene() = default;
AreaScene::AreaScene(AreaScene&&) noexcept = default;
AreaScene& AreaScene::operator=(AreaScene&&) noexcept = default;

std::array<std::int32_t, 3> party_rows_of(std::array<std::int32_t, 3> world_values, std::array<std::int32_t, 3> current,
                                          const SaveData& save) {
  const bool rows_flag = save.u8_at(area_detail::kPartyRowFlag) != 0;
  std::array<std::int32_t, 3> rows = current;
  if (!rows_flag) rows[0] = 18;
  else rows[0] = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::int32_t v = world_values[i];
    if (v < 0) continue;
    rows[i] = !rows_flag && v == 0 ? 18 : v;
  }
  return rows;
}

std::vector<ModeRequest> AreaScene::take_requests() {
  std::vector<ModeRequest> out;
  world::WorldState& w = *world;
  const SaveData& save = w.save_record.save;
  const MusicPlace music = music_place(w.place);
  // 1. The world's events, up to the end marker; the world keeps an empty list.
  std::vector<world::WorldEvent> taken = std::exchange(w.events, {});
  for (const world::WorldEvent& e : taken) {
    if (e.tag == 255) break;
    switch (e.tag) {
      case 0:
        host.push_trace(fmt::format("menu_ban {}", e.byte));
        if (field_ui) field_ui->menu_ban(e.byte != 0);
        break;
      case 1:
        // The world asks the player a question: the field UI opens the talk the event names
        // with the names of the save as the world holds it now, and the frame polls the
        // answer.
        host.push_trace("message_open story");
        if (field_ui) field_ui->talk_ask(e.first, save_context_of(world::save_record(w)));
        message_wait = 1;
        break;
      case 3:
        if (field_ui) field_ui->ctrl.allow_state = static_cast<std::int16_t>(e.half);
        break;
      case 4:
        // The world puts a stage's sub-kind in the first word; the byte beside it is the
        // set-up stage's flag, which must never be heard as a sound command.
        switch (e.first) {
          case 0: out.emplace_back(request::SoundFadeOut{}); break;
          case 1: out.emplace_back(request::AllSoundOff{}); break;
          case 2: out.emplace_back(request::VoiceStop{}); break;
          case 4:
            out.emplace_back(request::BgmCtrl{{music.changed(), music.place, save.u8_at(area_detail::kCrisisByte) == 1,
                                               save.i8_at(area_detail::kMusicByte)}});
            break;
          default: break;
        }
        break;
      case 5:
        // A second leave of the same area is the same leave.
        if (leaving_text) break;
        leaving_text = fmt::format("ChangeScene({}, {})", w.place.kind, w.place.place);
        // A ride ends with its music before the area is left.
        tovel::end_ride(*this, out);
        stop_streams(*this);
        if (events) events->state.phase = -1;
        leaving = 1;
        w.link.leaving = 1;
        out.emplace_back(request::ChangeScene{scene_of(w.place)});
        break;
      case 6: {
        const bool changed = music.changed();
        if (music.kind == 0 && changed) {
          out.emplace_back(request::SqLoad{sound_scene::Town{
              static_cast<std::uint8_t>(std::max(music.place, 0)), save.u8_at(area_detail::kCrisisByte) != 0}});
        } else if (music.kind == 1 && changed) {
          out.emplace_back(request::SqLoad{sound_scene::Field{static_cast<std::uint8_t>(w.area_record.field_type),
                                                              std::uint8_t{0},
                                                              w.party.party_ids[1] == 8 || w.party.party_ids[2] == 8}});
        } else if (music.kind == 2 && changed) {
          out.emplace_back(request::SqLoad{sound_scene::Dungeon{static_cast<std::uint8_t>(
              w.area_record.dungeon_type)}});
        }
        break;
      }
      case 7: out.emplace_back(request::GameStart{}); break;
      default: break;
    }
  }
  // 2. What the step gathered.
  for (ModeRequest& r : requests) out.push_back(std::move(r));
  requests.clear();
  // 3. While the world plays it is in a fight or not.
  if (w.step_phase == 2) out.emplace_back(request::InBattle{w.combat.flow_value != 0});
  return out;
}

std::uint32_t AreaScene::frame_divisor() const { return host.frame_rate_override.value_or(2); }

ArchiveRef AreaScene::file_source() const {
  if (event_stream) return event_stream->archive();
  return book_stream ? book_stream->archive() : ArchiveRef{};
}

std::string AreaScene::status_text() const {
  const world::WorldState& w = *world;
  static constexpr std::array<std::string_view, 3> kStates{"fade out", "loading", "play"};
  const std::string state = fmt::format("{} {}", w.step_phase < 3 ? kStates[w.step_phase] : "play", w.step_count);
  const std::string place = place_name ? *place_name : fmt::format("area {} field {}", w.place.kind, w.place.dungeon);
  const world::PlayerView player = w.player_view();
  const std::uint32_t action = w.combat.player_slot ? world::combat_ops(w.combat).current_action(w, *w.combat.player_slot) : 0;
  const float speed = player.follow ? float_of(player.follow->speed) : 0.0f;
  const std::optional<std::uint32_t> target = w.talk.current.event_code();
  const std::string target_text = target ? fmt::format(" - target {:#x}", *target) : std::string();
  std::string menu;
  const std::int32_t open = field_ui ? field_ui->open_menu_id() : -1;
  if (open >= 0) menu = fmt::format(" - menu {}", open);
  else if (unported_menu) menu = fmt::format(" - menu {} not ported", *unported_menu);
  const std::string leave = leaving_text ? fmt::format(" - leaving: {}", *leaving_text) : std::string();
  std::string event_text;
  if (host.change_scene.kind >= 0) {
    const GatePick& c = host.change_scene;
    event_text = fmt::format(" - ChangeScene({}, {}, {}, {}, {}, {}){}", c.place[0], c.place[1], c.place[2],
                             c.place[3], c.place[4], c.place[5],
                             c.kind == 2 ? std::string()
                                         : fmt::format(" (area {}, words {} {} {})", c.pick.area, c.pick.ids[0],
                                                       c.pick.ids[1], c.pick.ids[2]));
  } else if (!events) {
  } else if (phase == 2) {
    event_text = fmt::format(" - events: the pass at phase {}", phase_step);
  } else if (events->cursor.mode <= event::VmMode::Searching) {
    // Modes 0 to 2 walk the blocks of a running event.
    event_text = fmt::format(" - event {} block {}", events->cursor.event, events->cursor.block);
  } else {
    event_text = fmt::format(" - events phase {}", events->state.phase);
  }
  std::string fades;
  for (std::size_t i = 0; i < host.far_fade.fade.layers.size(); ++i)
    if (host.far_fade.fade.layers[i].flags & demo::FadeLayer::kActive) fades += fmt::format(" - fade {}", i);
  // The party members standing in the area, where they are and what they do.
  std::string members;
  for (std::size_t k = 1; k < w.party.party_ids.size(); ++k) {
    const std::int32_t id = w.party.party_ids[k];
    const auto pair = std::ranges::find(w.combat.pairs, id, &world::SceneEntry::id);
    if (id < 0 || pair == w.combat.pairs.end() || pair->slot >= w.combat.scene.slot_count()) continue;
    const ps2f::Vec4& at = w.combat.scene.at(pair->slot).pos;
    members += fmt::format(" - member {} at ({:.1f}, {:.1f}, {:.1f}) act {}", id, float_of(at.x), float_of(at.y),
                           float_of(at.z), world::combat_ops(w.combat).current_action(w, pair->slot));
  }
  // The foes standing in the fight, the nearest first, with their HP and the look a
  // condition put on them; a fallen foe leaves the list.
  std::string foes;
  const battle::Scene& scene = w.combat.scene;
  if (w.combat.player_slot && !scene.foes.empty()) {
    const ps2f::Vec4& me = scene.at(*w.combat.player_slot).pos;
    std::vector<std::pair<float, battle::Slot>> near;
    for (const battle::Slot slot : scene.foes.items()) {
      const ps2f::Vec4& at = scene.at(slot).pos;
      const float dx = float_of(at.x) - float_of(me.x), dy = float_of(at.y) - float_of(me.y);
      near.emplace_back(dx * dx + dy * dy, slot);
    }
    std::ranges::sort(near);
    foes = fmt::format(" - foes {}", near.size());
    for (std::size_t i = 0; i < near.size() && i < kFoesShown; ++i) {
      const battle::Chara& c = scene.at(near[i].second);
      foes += fmt::format(" - foe {} at ({:.1f}, {:.1f}) hp {}/{}{}", near[i].second, float_of(c.pos.x),
                          float_of(c.pos.y), c.hp, c.max_hp, c.look > 0 ? fmt::format(" look {}", c.look) : "");
    }
  }
  return fmt::format("The Quarl - {} - {} - Coryl at ({:.1f}, {:.1f}, {:.1f}) act {} speed {}{}{}{}{}{}{}{}", state,
                     place, float_of(player.position.x), float_of(player.position.y), float_of(player.position.z), action,
                     speed, members, foes, target_text, menu, leave, event_text, fades);
}

std::optional<bool> AreaScene::pause_block() {
  std::uint8_t answer = host.game_over_started;
  host.game_over_started = 2;
  if (std::exchange(ui_pause_flag, 0) != 0) answer = ui_pause_value;
  if (answer == 2) return std::nullopt;
  return answer == 1;
}

bool AreaScene::press_action(std::string_view name) {
  if (name.size() != 7) return false;
  if (name == "gateout") {
    world->refresh_town();
    return true;
  }
  if (name == "gofield") return world->go_to_field();
  return false;
}

bool AreaScene::entry_settled() const {
  const bool past_entry = !events || events->state.phase >= 4;
  return world->step_phase == 2 && world->step_count > 10 && past_entry && phase != 5;
}

void AreaScene::lend_generators() {
  if (!ui_context) return;
  ui_context->rng = world->combat.mt;
  std::swap(*ui_context->save, world->save_record.save);
}

void AreaScene::take_back_generators() {
  if (!ui_context) return;
  world->combat.mt = ui_context->rng;
  std::swap(*ui_context->save, world->save_record.save);
}

}  // namespace tovel
