// One frame of an area, in the console's fixed order: the event scripts first, then the
// field UI, then the world, then what the world reported turned into sounds, pictures
// and pad requests, and last the drawing. Later stages read what earlier ones left in the
// world, the field UI and the scene, so the order never changes; each stage first tells
// the area's other hosts it has come, and they act there.
#include <algorithm>
#include <bit>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "area_log.h"
#include "tovel/desktop/layers.h"
#include "tovel/event/vm/vm.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_cards.h"
#include "tovel/game/area_effects.h"
#include "tovel/game/area_notices.h"
#include "tovel/game/area_ride.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/area_ui_events.h"
#include "tovel/world/combat.h"
#include "tovel/world/map/host.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

using area_detail::kAreaLog;
using S = AreaStage;
using U = FieldUiStage;

constexpr std::uint64_t kEventListEnd = std::numeric_limits<std::uint64_t>::max();
// The field UI's two item-use events; the use runs in the area, then the field UI again.
constexpr std::uint64_t kUseItem = 15, kUseItemOn = 59;
// Where the three fades draw: the flash under everything the far and near fades cover.
constexpr std::int16_t kFlashLayer = 2, kFarFadeLayer = 242, kNearFadeLayer = 240;

bool is_use_item(const fieldui::FieldUiEvent& e) { return e.kind == kUseItem || e.kind == kUseItemOn; }
// An area record's field type past the last one (10): none.
constexpr std::uint32_t kNoFieldType = 11;
// The world's step counter before its first count.
constexpr std::uint32_t kCountNone = 0xFFFFFFFFu;

// Hands the list's events to the world host up to its end, or, when `stop_at_use`, up to
// an item use; answers where it stopped.
std::size_t drain_ui_events(AreaScene& scene, std::span<const fieldui::FieldUiEvent> list, bool stop_at_use) {
  std::size_t i = 0;
  for (; i < list.size() && list[i].kind != kEventListEnd && !(stop_at_use && is_use_item(list[i])); ++i)
    scene.handle_ui_event(list[i]);
  return i;
}


// The notices' sound look-ups, made once: the volume's tables, read on first use.
const NoticeSounds& notice_sounds() {
  static const NoticeSounds sounds = NoticeSounds::tables();
  return sounds;
}

// What the area map reads of the scene: the map mode of the place kind (town, field,
// dungeon), the HUD scale as the map value its quads and captions carry, and the font.
// The scene keeps no state number, target flag, marks, hide value or quiet flag for the
// map yet; they stay 0 and empty.
world::MapHost map_host(const AreaScene& scene) {
  world::MapHost host;
  const std::int32_t kind = scene.world->place.kind;
  if (kind >= 0 && kind < static_cast<std::int32_t>(scene.map_display.modes.size())) {
    host.mode = static_cast<std::uint8_t>(std::clamp(scene.map_display.modes[static_cast<std::size_t>(kind)], 0, 2));
  }
  host.map_value = std::bit_cast<std::uint32_t>(scene.map_display.hud_scale);
  host.font = scene.font ? &*scene.font : nullptr;
  return host;
}

}  // namespace

gs::GsFrame AreaHosts::game_over_frame(AreaScene& scene) {
  if (!scene.game_over) return {};
  return scene.game_over->step(scene.requests);
}

const Listener& AreaScene::listener() const {
  // Selectors 0 and 1 share the first ear.
  const std::size_t i = listener_selector <= 1 ? 0 : std::min<std::size_t>(listener_selector - 1u, 2);
  return listeners[i];
}

fieldui::HostInput field_ui_input(const AreaScene& scene) {
  world::WorldState& w = *scene.world;
  fieldui::HostInput in;
  in.place_kind = w.place.kind;
  in.town_number = w.place.place;
  in.area_number = w.place.kind == 0 ? -1 : w.place.dungeon;
  in.room = w.place.room;
  in.town_index = fieldui::town_index(w.place.place);
  // The menus take the party's member numbers, the player's 0. The scene's rows, which
  // the field UI's reset takes, are its faces, where the player may show as row 18: the
  // item menu would read that as member 17 and list another's bag.
  in.party_rows = w.party.party_ids;
  // The area record's kind decides where items and idols may be used; a field type past
  // the last names no kind of its own.
  const std::uint32_t type = std::min(w.area_record.field_type, kNoFieldType);
  in.area_kind = fieldui::area_kind(static_cast<std::int32_t>(type), w.area_record.rank);
  // Skills are used on the party's own ground: outside towns, with the player in the
  // battle scene.
  in.skill_use = w.place.kind != 0 && w.combat.player_slot.has_value();
  // The battle flag is the world's battle mode; a talk ends when the world starts an
  // event of its own.
  in.in_battle = w.combat.mode_tracker.mode;
  in.break_off = w.event_id != -1;
  fill_cards(w, in);
  fill_area_groups(w, in);
  return in;
}

gs::GsFrame AreaScene::step(const PadFrame& pad) {
  AreaHosts& h = *hosts;
  world::WorldState& w = *world;
  const auto at = [&](S s) { h.stage(s, *this); };
  const auto plays = [&] { return w.step_phase == 2; };

  // 1. The frame's number and pad, where the event host and the trace lines read them.
  at(S::Count);
  ++frame_count;
  host.pad = pad;
  host.frame = frame_count;

  // 2. A game-over screen that has taken over is the whole frame.
  if (game_over && game_over->state >= 4) {
    at(S::GameOver);
    place_word = kDarkPlaceWord;
    return h.game_over_frame(*this);
  }

  // 3. The event scripts, until their events are over.
  if (events && phase != 5) at(S::Events);

  // 4. What the event host left for the frame; the frame's drawing starts.
  at(S::TakeOutput);
  std::optional<gs::GsFrame> taken = std::exchange(pending_output, std::nullopt);
  desktop::Layers layers;

  // 5 to 12. The world hears of the field UI; the ride, the message answer, the input
  //          hook, the map button, the game-over start and the world's menu orders.
  at(S::WorldFlags);
  w.link.field_ui_flags = field_ui ? field_ui->world_flags() : 0;
  w.link.open_menu = field_ui ? field_ui->open_menu_id() : -1;
  riding_byte = w.ride.riding;
  if (plays() && !leaving && phase != 5) {
    at(S::Ride);
    step_ride(*this, pad.pressed);
  }
  if (message_wait && field_ui && ui_context) {
    at(S::MessageAnswer);
    lend_generators();
    const std::uint32_t answer = field_ui->message_check(pad, *ui_context);
    take_back_generators();
    if (answer != 0) {
      message_wait = 0;
      host.push_trace(fmt::format("message_check {}", answer));
      w.link.message_answered = 1;
    }
  }
  at(S::InputHook);
  w.input_hook(pad);
  if (w.link.map_byte == 1 && !leaving && phase != 5) at(S::MapButton);
  // The party fell: the message box closes, the menus are banned and the game-over
  // screen starts; it draws over the frame from now on and takes it over later.
  if (std::exchange(w.link.game_over, 0) != 0) {
    at(S::GameOverStart);
    host.game_over_started = 1;
    if (field_ui) {
      field_ui->message_close();
      field_ui->ctrl.menu_ban = 1;
    }
    game_over = GameOverScreen{.files = files};
  }
  at(S::MenuOrders);
  // What the world's talk step made of the pad and the target: the top menu, the chat, the
  // options or a target's menu. The talk menu's argument says whether it opens in a town.
  if (const std::vector<fieldui::WorldMenuRequest> orders = take_menu_orders(w); !orders.empty() && field_ui)
    field_ui->world_requests(orders, w.place.kind == 0 ? 0 : 1);
  // The world's status flag reports that the player has just locked on to an enemy; the
  // field UI keeps it in its lock-on word until the world's event ends the lock.
  if (std::exchange(w.link.status, 0) != 0 && field_ui) field_ui->ctrl.lock_on = 1;
  // The field UI starts afresh while the world loads, once the entry's placements are in
  // and any gate the party came through has finished its stream.
  const bool gate_done = w.link.gate != 1 || w.link.gate_stage == 3;
  if (w.step_phase == 1 && w.step_count != 0 && w.step_count != kCountNone && w.link.events.entry_pending == 0 &&
      gate_done && field_ui && ui_context) {
    at(S::FieldUiReset);
    lend_generators();
    field_ui->reset(*ui_context, w.combat.world_random.state, party_rows, w.place.kind == 0,
                    fieldui::town_index(w.place.place));
    take_back_generators();
  }

  // 13. The field UI's block while the world plays and the area is not being left.
  if (plays() && phase != 5 && !leaving_text) {
    at(S::FieldUi);
    h.field_ui_stage(U::Streams, *this);
    step_book_streams(*this, pad);
    h.field_ui_stage(U::Mount, *this);
    step_mount(*this);
    h.field_ui_stage(U::MapWait, *this);
    if (map_wait && w.map_ready()) map_wait = 0;
    for (U u : {U::PartyCards, U::OtherCards}) h.field_ui_stage(u, *this);
    // The card a notice asked for follows its slot every frame until a notice clears it.
    if (field_ui && character_card) field_ui->notices.card_slot = build_slot_card(w, *character_card);
    if (field_ui && ui_context) {
      const fieldui::HostInput input = field_ui_input(*this);
      const auto run = [&] {
        h.field_ui_stage(U::Run, *this);
        lend_generators();
        field_ui->run_and_render(pad, input, *ui_context, w.combat.world_random.state,
                                 static_cast<std::int32_t>(frame_count), &layers);
        take_back_generators();
      };
      run();
      // The drain hands each event to the world host; an item use ends it, runs, and the
      // field UI runs again. A frame runs a bounded number of uses: the rest wait.
      h.field_ui_stage(U::Drain, *this);
      for (std::uint32_t uses = 0;;) {
        std::vector<fieldui::FieldUiEvent> list = std::exchange(field_ui->events, {});
        const std::size_t i = drain_ui_events(*this, list, true);
        if (i == list.size() || list[i].kind == kEventListEnd) break;
        if (uses == kItemUsesPerFrame) {
          if (!told_item_overflow) kAreaLog.warn("more than {} item uses in a frame; the rest wait", kItemUsesPerFrame);
          told_item_overflow = true;
          field_ui->events.assign(list.begin() + static_cast<std::ptrdiff_t>(i), list.end());
          break;
        }
        ++uses;
        // The rest of the list goes to the world host first; the use is carried out after
        // it, and the field UI plays the steps it answered.
        (void)drain_ui_events(*this, std::span(list).subspan(i + 1), false);
        fieldui::ControlCommands commands = take_item_use(*this, list[i]);
        h.field_ui_stage(U::Run, *this);
        lend_generators();
        field_ui->resume_item_use(std::move(commands), pad, *ui_context, w.combat.world_random.state,
                                  static_cast<std::int32_t>(frame_count), &layers);
        take_back_generators();
      }
    }
    h.field_ui_stage(U::CloseAfterMenu, *this);
  }

  // 14. A stream that owns the picture and left a frame is the frame; the world waits.
  at(S::StreamPicture);
  if (stream_owns_picture == 1) {
    if (auto stream = std::exchange(pending_output, std::nullopt)) return std::move(*stream);
  }

  // 15. The world's frame, drawn unless the scene draws nothing.
  at(S::WorldStep);
  {
    world::FrameInput input;
    input.pad = pad;
    desktop::Layers hidden;
    // The world's fades are the field UI's own.
    std::optional<FieldUiFades> fades;
    if (field_ui) fades.emplace(field_ui->ctrl.fade);
    w.step(input, no_drawing ? hidden : layers, fades ? &*fades : nullptr);
  }
  // What world combat reported in the step is the frame's to hear and show; the world
  // starts the next step with an empty list.
  const std::vector<world::CombatEvent> notices = std::exchange(w.combat.events, {});
  w.combat.handed_over = 0;

  // 16 to 22. What the world reported: music, the gate stream, member commands, notices,
  //           sounds, the merchant's sound and the notices' screen passes.
  at(S::EffectMusic);
  effect_music_pass(*this);
  at(S::GateStream);
  step_gate_stream(*this, pad);
  at(S::MemberCommands);
  member_command_pass(*this);
  at(S::Notices);
  notice_sound_pass(*this, notices, notice_sounds());
  at(S::EffectSounds);
  effect_list_pass(*this);
  at(S::MerchantSound);
  merchant_sound_pass(*this);
  at(S::NoticeScreens);
  notice_screen_pass(*this, notices);
  notice_mark_pass(*this, notices);

  // 23. The map and HUD once the world has stepped twice.
  if (plays() && w.step_count >= 2 && phase != 5) {
    at(S::MapHud);
    (void)world::draw_world_map(w, map_host(*this), layers);
  }

  // 24, 25. The flash under the far and near fades, which rest once the events are over.
  at(S::FlashFade);
  draw_fade_layers(flash_fade, layers, kFlashLayer);
  if (phase != 5) {
    at(S::Fades);
    draw_fade_layers(host.far_fade, layers, kFarFadeLayer);
    draw_fade_layers(host.near_fade, layers, kNearFadeLayer);
  }

  // 26 to 28. Markers, the game-over overlay and the frame with its place code.
  at(S::Markers);
  if (!no_drawing) notice_marker_pass(*this, notices);
  at(S::Overlay);
  // A running game over draws over the frame and may squeeze it into its rectangle.
  GameOverOverlay over;
  if (game_over) over = game_over->overlay(w.combat.mt, w.combat.world_random, layers, requests);
  gs::GsFrame frame =
      over.squeeze_active ? flatten_squeezed(std::move(layers), over.squeeze) : std::move(layers).into_frame();
  at(S::PlaceCode);
  {
    world::RequestQuery query;
    w.place_code(query);
    place_word = static_cast<std::uint32_t>(query.place);
  }
  if (over.dark) place_word = kDarkPlaceWord;
  frame.place_word = place_word;

  // 29. The entry screen of the event scripts' pass: the event message window laid over
  //     the frame, whose world, HUD and open menu stay in view under it, and what its
  //     window raised handed on at once.
  if (phase == 2) {
    at(S::EntryScreen);
    if (field_ui) {
      if (auto shown = field_ui->event_message_frame()) gs::lay_over(frame, std::move(*shown));
      std::vector<fieldui::FieldUiEvent> list = std::exchange(field_ui->events, {});
      (void)drain_ui_events(*this, list, false);
    }
  }

  // 30. A stream's frame, else the event host's, else the area's.
  at(S::Output);
  if (auto stream = std::exchange(pending_output, std::nullopt)) return std::move(*stream);
  if (taken) return std::move(*taken);
  return frame;
}

}  // namespace tovel
