// The scene switch: leave the old scene, keep what must survive (the save record with its
// image, the event machine, the carried records), build the new scene and tell the audio
// what to do. A failed entry never leaves the player without a scene while one can be
// built: the record it gives back makes a desktop, or else a new title.
#include <fmt/format.h>

#include "session_log.h"
#include "tovel/data/fatal.h"
#include "tovel/game/session.h"

namespace tovel {
namespace {

using session_detail::kSessionLog;

constexpr std::size_t kDisplayOffsetX = 33818, kDisplayOffsetY = 33820;

desktop::SaveContext save_of(LeftScene& left) {
  if (!left.save) fatal("a scene was left without its save record");
  return std::move(*left.save);
}

std::string pending_text(const std::optional<std::pair<std::int32_t, std::int32_t>>& p) {
  return p ? fmt::format("Some(({}, {}))", p->first, p->second) : std::string("None");
}

}  // namespace

std::expected<void, SetupFailure> Session::enter_title(std::optional<desktop::SaveContext> kept) {
  SetupResult r = maker_->title(*this, false);
  if (!r) return std::unexpected(SetupFailure{std::move(r.error().error), std::move(kept), nullptr});
  s_.scene = std::move(*r);
  s_.requests.emplace_back(request::AllSoundOff{});
  s_.requests.emplace_back(request::SqLoad{sound_scene::Title{}});
  desktop::SaveContext* title = s_.scene->save_context();
  if (kept && title) {
    // The kept record goes on, but the title keeps its own image, generator, the word
    // after the generator and the last word.
    desktop::SaveContext merged = std::move(*kept);
    merged.save = std::move(title->save);
    merged.rng = std::move(title->rng);
    merged.words[0] = title->words[0];
    merged.last_word = title->last_word;
    *title = std::move(merged);
  }
  const SaveData* image = title && title->save ? title->save.get() : s_.scene->scene_save();
  if (image) s_.requests.emplace_back(request::DisplayOffset{image->i16_at(kDisplayOffsetX), image->i16_at(kDisplayOffsetY)});
  return {};
}

SetupResult Session::enter_area_with_loading(desktop::SaveContext save, EventMachineBox events, std::uint32_t flag) {
  s_.settled = false, s_.game_started = false;
  return maker_->enter_area(*this, std::move(save), std::move(events), flag, true);
}

std::expected<void, std::string> Session::fall_back(SetupFailure failure, bool try_desktop) {
  if (!failure.save) return std::unexpected(std::move(failure.error));
  if (try_desktop) {
    SetupResult desk = maker_->desktop(*this, std::move(*failure.save), nullptr);
    if (desk) {
      s_.scene = std::move(*desk);
      return {};
    }
    kSessionLog.warn("{}; back to the title", desk.error().error);
    failure = std::move(desk.error());
  }
  if (auto title = enter_title(std::move(failure.save)); !title) return std::unexpected(std::move(title.error().error));
  return {};
}

std::expected<void, std::string> Session::switch_scene(std::uint32_t target) {
  // 1 to 3: the pace of the scene left, and a clean slate of archive names.
  const std::uint32_t d = frame_divisor();
  s_.text_cache.clear();
  SceneBox old = std::move(s_.scene);
  const SceneKind from = old ? old->kind() : SceneKind::None;
  const auto unsupported = [&]() -> std::expected<void, std::string> {
    kSessionLog.warn("mode {} is not ported", target);
    s_.scene = std::move(old);
    return {};
  };
  const auto leave_area = [&] {
    if (auto value = old->world_value()) s_.world_value = *value;
    LeftScene left = old->leave();
    s_.kept_area = {};
    return left;
  };

  // 4. Leave, then enter by target.
  if (target == 1 || target == 2) {
    s_.pause_blocked = false;
    std::optional<desktop::SaveContext> kept;
    if (old) {
      if (auto value = old->world_value(); value && from == SceneKind::Area) s_.world_value = *value;
      kept = std::move(old->leave().save);  // every event machine and kept area is dropped
      old.reset();
    }
    auto r = enter_title(std::move(kept));
    if (r) return {};
    // With no record kept there is nothing a desktop could start from.
    if (!r.error().save) return std::unexpected(std::move(r.error().error));
    kSessionLog.warn("{}; back to the desktop", r.error().error);
    SetupResult desk = maker_->desktop(*this, std::move(*r.error().save), nullptr);
    if (!desk) return std::unexpected(std::move(desk.error().error));
    s_.scene = std::move(*desk);
    return {};
  }

  SetupResult r;
  bool desktop_first = true;
  if (target == 3 && from == SceneKind::Title) {
    const auto [a, b] = old->start_words();
    LeftScene left = old->leave();
    r = maker_->desktop(*this, save_of(left), std::move(left.events));
    if (r) {
      s_.field_ui_words = {a, b};
      (*r)->set_start_words(a, b);
      s_.past_title = true;
    }
    desktop_first = false;
  } else if (target == 3 && (from == SceneKind::Desktop || from == SceneKind::TopPage)) {
    LeftScene left = old->leave();
    r = enter_desktop(save_of(left), std::move(left.events), d);
    desktop_first = false;
  } else if (target == 3 && from == SceneKind::Area) {
    LeftScene left = leave_area();
    r = enter_desktop(save_of(left), std::move(left.events), d);
    desktop_first = false;
  } else if (target == 4 && (from == SceneKind::Desktop || from == SceneKind::Area)) {
    LeftScene left = from == SceneKind::Area ? leave_area() : old->leave();
    r = maker_->top_page(*this, save_of(left), std::move(left.events));
  } else if ((target == 5 || target == 6) && from == SceneKind::TopPage) {
    LeftScene left = old->leave();
    desktop::SaveContext prepared = save_of(left);
    setup_new_game(s_.source_path, prepared, s_.frame);
    if (prepared.save) s_.place = world::TownState::from_save(*prepared.save);
    s_.member_memory.reset();
    // The entry works on a copy; the prepared record stays for the desktop it falls back to.
    r = maker_->enter_area(*this, prepared, std::move(left.events), 0, false);
    if (!r) {
      kSessionLog.warn("{} (area {}); back to the desktop", r.error().error, pending_text(s_.pending_area));
      r.error().save = std::move(prepared);
      r.error().events.reset();
      old.reset();
      if (auto fallen = fall_back(std::move(r.error()), true); !fallen) return std::unexpected(fallen.error());
      return {};
    }
  } else if ((target == 5 || target == 6) && from == SceneKind::Desktop && old->has_gate_pick()) {
    LeftScene left = old->leave();
    desktop::SaveContext save = save_of(left);
    maker_->prepare_gate_place(*this, *old, save);
    s_.pending_area = std::pair{s_.place.kind, s_.place.place};
    r = enter_area_with_loading(std::move(save), std::move(left.events), 0);
  } else {
    return unsupported();
  }
  old.reset();

  // 8. The new scene, or the way back from a failed entry.
  if (r) {
    s_.scene = std::move(*r);
    return {};
  }
  kSessionLog.warn("{}", r.error().error);
  if (auto fallen = fall_back(std::move(r.error()), desktop_first); !fallen) return std::unexpected(fallen.error());
  return {};
}

}  // namespace tovel
