// One session frame, in the order the game ran it: count, give the scene its values,
// settle, the loading hold, a delayed switch, the pause, the scene's step and requests,
// play time, the change of mode, the change of place, the loading display, settings and
// the picture kept for a pause.
#include <fmt/format.h>

#include "session_log.h"
#include "tovel/desktop/layers.h"
#include "tovel/game/quit_prompt.h"
#include "tovel/game/session.h"

namespace tovel {
namespace {

using session_detail::kSessionLog;

using session_detail::kFadeLayer;
constexpr std::uint32_t kOpaqueBlack = 0x80000000u;

void append(gs::GsFrame& frame, gs::GsFrame&& over) {
  for (gs::GsItem& item : over.items) frame.items.push_back(std::move(item));
}

// The pictures kept every frame are refreshed in place.
void keep_copy(std::optional<gs::GsFrame>& kept, const gs::GsFrame& frame) {
  if (kept) copy_frame_into(*kept, frame);
  else kept = copy_frame(frame);
}

}  // namespace

gs::GsFrame Session::tick(const PadFrame& pad) {
  // 1. Count.
  s_.frame += 1;
  s_.lent = {};
  const SceneKind kind = scene_kind();
  // 2. The scene's values for this frame.
  if (s_.scene) {
    s_.scene->take_frame_values(s_.frame, s_.hud_scale);
    if (auto value = s_.scene->world_value()) s_.world_value = *value;
  }
  // 3. Settle: the loading display waits until an area's first event phase is over.
  if (kind != SceneKind::Area || s_.scene->settled()) s_.settled = true;
  // 4. The loading hold shows only the loading display.
  if (s_.loading_hold != 0 && s_.settled) {
    const std::uint32_t d = std::max<std::uint32_t>(frame_divisor(), 1);
    s_.loading_hold = s_.loading_hold > d ? s_.loading_hold - d : 0;
    gs::GsFrame frame;
    advance_loading(true, frame);
    return frame;
  }
  // 5. A delayed switch.
  if (s_.pending_switch) {
    if (s_.pending_switch->delay > 0) {
      --s_.pending_switch->delay;
      return {};
    }
    const std::uint32_t target = s_.pending_switch->target;
    s_.pending_switch.reset();
    if (auto r = switch_scene(target); !r) kSessionLog.warn("{}", r.error());
  }
  // 6. The pause screen.
  if (auto paused = pause_gate(pad)) return std::move(*paused);
  // 7. The scene's step and its requests.
  const SceneKind stepped = scene_kind();
  std::optional<std::uint32_t> mode_change;
  gs::GsFrame frame;
  if (s_.scene) {
    frame = s_.scene->step(pad);
    s_.lent.scene = s_.scene.get();
    if (stepped == SceneKind::Area && s_.god_mode) s_.scene->keep_party_alive();
    take_scene_requests(stepped, mode_change);
    if (stepped == SceneKind::Area)
      if (auto place = s_.scene->take_place_request()) begin_place_change(*place);
  }
  // 8. Whether the scene lets the pause open.
  if (stepped == SceneKind::Desktop || stepped == SceneKind::TopPage || stepped == SceneKind::Area)
    if (auto blocked = s_.scene->pause_block()) s_.pause_blocked = *blocked;
  // 9. Play time.
  count_play_time();
  // 10. The change of mode: from the title the desktop comes eight frames later.
  if (mode_change) {
    s_.requests.emplace_back(request::GameInterrupt{});
    if (*mode_change == 3 && stepped == SceneKind::Title) {
      s_.pending_switch = PendingSwitch{3, kDesktopDelay};
    } else if (auto r = switch_scene(*mode_change); !r) {
      kSessionLog.warn("{}", r.error());
    }
  }
  // 11. The change of place, else the picture it would fade from.
  if (s_.place_change.active) {
    run_place_change(frame);
  } else if (scene_kind() == SceneKind::Area) {
    keep_copy(s_.held_frame, frame);
  } else {
    s_.held_frame.reset();
  }
  // 12. The loading display over the picture.
  if (s_.settled) advance_loading(false, frame);
  // 13. Settings.
  if (s_.settings_path) sync_settings();
  // 14. The picture a pause would freeze.
  if (s_.scene && s_.scene->pausable() && !s_.place_change.active && !s_.pending_switch)
    keep_copy(s_.frozen_frame, frame);
  else
    s_.frozen_frame.reset();
  return frame;
}

void Session::take_scene_requests(SceneKind kind, std::optional<std::uint32_t>& mode_change) {
  for (ModeRequest& r : s_.scene->take_requests()) {
    if (auto* m = std::get_if<request::ChangeMode>(&r)) {
      const auto num = static_cast<std::uint32_t>(m->num);
      // An area's own 6 is the area it already is.
      if (!(kind == SceneKind::Area && num == 6)) mode_change = num;
      continue;
    }
    if (kind == SceneKind::TopPage) {
      if (auto* a = std::get_if<request::ChangeArea>(&r)) {
        s_.pending_area = std::pair{a->area, a->town};
        continue;
      }
    }
    if (kind == SceneKind::Area) {
      if (std::holds_alternative<request::GameStart>(r)) {
        s_.game_started = true;
      } else if (auto* c = std::get_if<request::ChangeScene>(&r)) {
        if (!s_.place_change.active) start_scene_change(c->scene);
        continue;
      } else if (auto* g = std::get_if<request::GoToArea>(&r)) {
        begin_place_change({PlaceRequest::kWords, {g->values[0], g->values[1], g->values[2], 0, 0, 0}});
        continue;
      }
    }
    s_.requests.push_back(std::move(r));
  }
}

void Session::start_scene_change(const Scene& scene) {
  s_.place = town_state_of(scene);
  s_.place_change = {true, 0};
  s_.requests.emplace_back(request::GameInterrupt{});
  if (scene.area != scene.area_prev || scene.town != scene.town_prev || scene.field != scene.field_prev ||
      scene.dungeon != scene.dungeon_prev)
    s_.requests.emplace_back(request::SoundFadeOut{});
}

void Session::run_place_change(gs::GsFrame& frame) {
  // The last picture fades to black over ten frames while nothing else moves.
  if (!s_.held_frame) s_.held_frame = copy_frame(frame);
  frame = copy_frame(*s_.held_frame);
  s_.lent.scene = nullptr;
  desktop::Layers fade;
  fade.fade_screen(kFadeLayer, 0, kOpaqueBlack, s_.place_change.counter, kPlaceChangeFrames);
  append(frame, std::move(fade).into_frame());
  if (++s_.place_change.counter < kPlaceChangeFrames) return;

  s_.place_change = {};
  s_.held_frame.reset();
  SceneBox taken = std::move(s_.scene);
  PlaceRequest request = std::exchange(s_.place_request, PlaceRequest{});
  if (!taken) return;
  if (taken->kind() != SceneKind::Area) {
    s_.scene = std::move(taken);
    kSessionLog.warn("a change of scene outside The Quarl");
    return;
  }
  s_.settled = false, s_.game_started = false;
  SetupResult r = maker_->change_place(*this, std::move(taken), request);
  if (r) {
    s_.scene = std::move(*r);
    return;
  }
  kSessionLog.warn("{}", r.error().error);
  if (auto fallen = fall_back(std::move(r.error()), true); !fallen) kSessionLog.warn("{}", fallen.error());
}

void Session::advance_loading(bool holding, gs::GsFrame& frame) {
  if (!s_.loading) return;
  LoadingDisplay& d = *s_.loading;
  if (d.phase == 1) {
    if (!d.close_step()) {
      // Closed: the hold only stops drawing it; the frame after the scene's step drops it.
      if (!holding) s_.loading.reset();
      return;
    }
  } else if (!holding && s_.game_started) {
    if (d.kind == LoadingDisplay::kAnimationOnly) {
      s_.loading.reset();
      return;
    }
    d.phase = 1, d.close_counter = 0, d.level = LoadingDisplay::kFullLevel;
  } else {
    d.open_step();
  }
  s_.lent.items = frame.items.size(), s_.lent.pictures = frame.file_textures.size();
  draw_loading(d, frame, s_.frame_parts);
}

}  // namespace tovel
