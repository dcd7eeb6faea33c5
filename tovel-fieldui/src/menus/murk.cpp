// The gate skill's screen as menu 62 and its chain of steps: the opening's flashes and
// message, the noise and the fade into the scene, the dial, and the two ways out (the
// right counts spend the items and send the party on; cancel fades back with noise).
#include <algorithm>

#include "tovel/battle/items.h"
#include "tovel/event/state.h"
#include "tovel/fieldui/menus/murk.h"
#include "tovel/fieldui/state.h"
#include "field_menu.h"

namespace tovel::fieldui {

namespace {

namespace fm = field_menu;

constexpr MenuId kMurkMurkMenu = 62;
constexpr std::uint8_t kMurkMurkStepKind = 11;
constexpr std::uint32_t kMurkOpeningFlash = 0x1C4040FFu, kMurkSceneFlash = 0x50E0C000u, kMurkOpaqueBlack = 0x80000000u;
constexpr std::int16_t kMurkFadeFrames = 20;
constexpr std::int32_t kMurkFlashSound = 20;
// The skill's sound for the host: the start, a cancel and the end.
constexpr std::int32_t kMurkSoundStart = 0, kMurkSoundCancel = 1, kMurkSoundEnd = 2;
constexpr std::uint64_t kMurkSuccess = 26, kMurkGoToArea = 27, kMurkSkillSound = 34, kMurkSkillFlag = 35, kMurkGateFlags = 46;
constexpr std::size_t kMurkOpenedAreas = 26056, kMurkOpenedCount = 26722;
constexpr std::int16_t kMurkKeyCategory = 15;
// The opening fade is taken at step 45 of the noise; should every layer be busy then,
// the screen goes on once the fade would have run, so a full fade never holds it.
constexpr std::int16_t kMurkFadeStart = 45, kMurkFadeGiveUp = kMurkFadeStart + kMurkFadeFrames;

void murk_noise_request(FieldUiState& state, const FieldUiFrame& frame, std::int32_t w) {
  const DisplayRequest r{0, w, w, w};
  state.ctrl.display_requests.push_back(r);
  display_request(state, frame, r);
}

void murk_noise_burst(FieldUiState& state, const FieldUiFrame& frame) {
  const std::int32_t w = std::int32_t(field_rand(state.ctrl.random) % 4) + 3;
  murk_noise_request(state, frame, w);
}

bool murk_fade_ended(const MenuController& c) {
  const std::int32_t f = c.murk.fade;
  if (f < 0 || f > 3) return true;
  const demo::FadeLayer& l = c.fade.layers[std::size_t(f)];
  return l.flags == 0 || l.counter >= l.length;
}

void murk_clear_fade(MenuController& c) {
  c.fade.clear(c.murk.fade);
}

}  // namespace

std::optional<MurkCost> murk_cost_of(const PersonalData& personal, std::int32_t area) {
  for (const MurkCostRow& row : personal.murk_costs)
    if (row.area == area) return row.cost;
  return std::nullopt;
}

MenuStep murk_result(std::uint8_t type, std::uint8_t counter) {
  MenuStep s = MenuStep::make(kMurkMurkStepKind);
  s.payload[1] = type;
  s.payload[2] = counter;
  return s;
}

std::optional<MenuStep> murk_continue(FieldUiState& state, FieldUiFrame& frame, std::uint8_t type,
                                      std::uint8_t counter) {
  MenuController& c = state.ctrl;
  if (const std::shared_ptr<MurkSet> set = c.murk.set) {
    set->draw(state, frame);
    for (std::size_t i = 0; i < 2; ++i) {
      std::vector<MurkSceneDraw>& list = set->draws[i];
      c.scene_draws.insert(c.scene_draws.end(), list.begin(), list.end());
      list.clear();
    }
  }
  display_pass(state, frame);
  return murk_result(type, counter);
}

std::optional<MenuStep> murk_finish(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  c.murk.fade = c.fade.fade_to(kMurkFadeFrames, 0, kMurkOpaqueBlack);
  c.window_state = 3;
  if (MurkSet* set = c.murk.set.get()) {
    set->frame_shown = true;
    if (set->file) set->players[MurkSet::kFrame].bind(set->file, "ANM_xdmfram1");
    set->panel_state = 3;
  }
  if (!murk_fade_ended(c)) return murk_continue(state, frame, 6, 0);
  return murk_result(7, 1);
}

void murk_apply(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  SaveData* save = fm::frame_save(frame);
  const MurkTarget& target = c.murk.target;
  if (save) {
    const std::optional<MurkCost> cost = murk_cost_of(state.personal, target.area);
    // 1. The items the gate asked for are spent.
    if (cost)
      for (const MurkCostPair& p : *cost)
        if (p.count != 0 && p.item >= 0 && p.item <= 0x7FFF)
          battle::items::remove(*save, 0, kMurkKeyCategory, std::int16_t(p.item),
                                std::int16_t(std::clamp(p.count, -0x8000, 0x7FFF)));
    // 2. The area is marked opened; without its row the first bit stands for it.
    std::optional<event::BitPosition> bit;
    if (!cost) bit = event::BitPosition{0, 1};
    else if (target.area >= 0) bit = event::bit_position(target.area);
    if (bit) {
      const std::size_t at = kMurkOpenedAreas + 4 * std::size_t(bit->word);
      save->set_u32(at, save->u32_at(at) | bit->mask);
    }
  }
  // 3. The host's part, then the play counter, then the way there.
  frame.push({kMurkSuccess});
  frame.push({kMurkGateFlags});
  frame.push({kMurkSkillSound, kMurkSoundEnd});
  if (save) {
    const std::int32_t old = static_cast<std::int16_t>(save->u16_at(kMurkOpenedCount));
    save->set_u16(kMurkOpenedCount, std::uint16_t(std::min(old, 9999) + 1));
  }
  frame.push({kMurkGoToArea, target.words[0], target.words[1], target.words[2]});
}

std::optional<MenuStep> murk_step(FieldUiState& state, FieldUiFrame& frame, std::uint8_t type, std::uint8_t counter) {
  MenuController& c = state.ctrl;
  std::int16_t& t = c.sub_counter;
  switch (type) {
    case 0: {  // the noise, then the fade into the scene
      if (t >= 26 && t <= 59 && t % 6 == 0) murk_noise_burst(state, frame);
      if (t == kMurkFadeStart) c.murk.fade = c.fade.fade_to(kMurkFadeFrames, 0, kMurkOpaqueBlack);
      const bool waiting = c.murk.fade == -1 ? t <= kMurkFadeGiveUp : !murk_fade_ended(c);
      if (waiting) {
        ++t;
        display_pass(state, frame);
        return murk_result(0, 0);
      }
      murk_noise_request(state, frame, 0);
      c.hold = 0;
      frame.push({event_kind::kHold, 0});
      frame.push({kMurkSkillFlag, 1});
      return murk_result(1, 1);
    }
    case 1: {  // the scene is built behind a flash
      if (counter == 1) return murk_result(1, 0);
      murk_clear_fade(c);
      c.fade.flash(10, kMurkSceneFlash);
      const MurkCost cost = murk_cost_of(state.personal, c.murk.target.area).value_or(MurkCost{});
      c.murk.set = std::make_shared<MurkSet>(MurkSet::make(state.personal.murk_scene, cost));
      return murk_continue(state, frame, 2, 1);
    }
    case 2:
      if (counter > 54) {
        c.fade.flash(10, kMurkSceneFlash);
        if (c.murk.set) c.murk.set->crystal_shown = true;
        return murk_continue(state, frame, 3, 1);
      }
      return murk_continue(state, frame, 2, std::uint8_t(counter + 1));
    case 3:
      if (counter < 60) return murk_continue(state, frame, 3, std::uint8_t(counter + 1));
      c.fade.flash(10, kMurkSceneFlash);
      if (c.murk.set) c.murk.set->frame_shown = true, c.murk.set->panel_state = 1;
      c.window_state = 1;
      c.levels.menu_shown = 1;
      return murk_step(state, frame, 4, counter);
    case 4: {  // the dial
      if (!c.murk.set) return murk_continue(state, frame, 4, counter);
      const std::uint32_t answer = c.murk.set->input(frame);
      if (answer == 0) return murk_continue(state, frame, 4, 0);
      if (answer == frame_cancel_mask(frame)) {
        c.murk.chosen_mask = std::uint16_t(answer);
        return murk_finish(state, frame);
      }
      c.murk.chosen_mask = std::uint16_t(answer);
      c.murk.set->comp_shown = true;
      return murk_continue(state, frame, 5, 1);
    }
    case 5:
      if (counter > 89) return murk_finish(state, frame);
      return murk_continue(state, frame, 5, std::uint8_t(counter + 1));
    case 6:
      if (!murk_fade_ended(c)) return murk_continue(state, frame, 6, counter);
      return murk_result(7, 1);
    case 7:
      if (counter < 4) {
        if (counter == 2) {
          murk_clear_fade(c);
          c.murk.set.reset();
        }
        return murk_result(7, std::uint8_t(std::max<int>(counter, 1) + 1));
      }
      if (c.murk.chosen_mask == frame_cancel_mask(frame)) {
        frame.push({kMurkSkillSound, kMurkSoundCancel});
        frame.push({kMurkSkillFlag, 0});
        c.murk.fade = c.fade.fade_to(kMurkFadeFrames, kMurkOpaqueBlack, 0);
        frame.push({event_kind::kResume});
        t = 0;
        return murk_step(state, frame, 8, 0);
      }
      murk_apply(state, frame);
      // Menu 62 stays current until the host has moved the party; its update waits.
      c.step = 3;
      return std::nullopt;
    case 8:  // the noise of the way back
      if (t % 6 == 0) murk_noise_burst(state, frame);
      if (t > 39) {
        murk_noise_request(state, frame, 0);
        murk_clear_fade(c);
        frame.push({kMurkSkillSound, kMurkSoundEnd});
        display_pass(state, frame);
        return murk_result(9, 1);
      }
      ++t;
      display_pass(state, frame);
      return murk_result(8, 0);
    case 9: {
      if (counter == 1) {
        display_pass(state, frame);
        return murk_result(9, 2);
      }
      c.requested = kNoMenu;
      c.window_state = 3;
      c.cover_state = 3;
      const bool paused = c.hold == 1;
      if (paused) frame.push({event_kind::kResume});
      display_pass(state, frame);
      return murk_result(10, paused ? 1 : 0);
    }
    case 10:
      if (counter & 1) {
        c.hold = 0;
        frame.push({event_kind::kHold, 0});
      }
      c.host_open = 0;
      return std::nullopt;
    default:
      // No step has another number; one from a damaged result ends the chain.
      return std::nullopt;
  }
}

std::optional<MenuStep> murk_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  std::int16_t& t = c.sub_counter;
  switch (c.step) {
    case 0:
      c.window_state = 3;
      c.levels.menu_shown = 0;
      c.murk.flashes = 0;
      c.step = 1;
      t = 30;
      frame.push({kMurkSkillSound, kMurkSoundStart});
      return std::nullopt;
    case 1: {
      ++t;
      if (t < 25) {
        const MurkScreenTexts& m = state.personal.murk_texts;
        c.box.say_again({fm::opt_text(m.first), fm::opt_text(m.second), std::nullopt, std::nullopt},
                        frame_names(frame));
      } else if (t > 30) {
        t = 0;
        c.fade.flash_hold(2, 8, kMurkOpeningFlash);
        push_se(frame, kMurkFlashSound);
        ++c.murk.flashes;
      }
      if (c.murk.flashes > 3) {
        c.cover_state = 3;
        c.step = 2;
      }
      return std::nullopt;
    }
    case 2:
      c.murk.fade = -1;
      t = 0;
      return murk_step(state, frame, 0, 0);
    default:
      // The chain runs from the driver; a frame that reaches the menu waits for it.
      return std::nullopt;
  }
}

namespace {

std::optional<MenuStep> murk_resume(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step) {
  return murk_step(state, frame, step.payload[1], step.payload[2]);
}

}  // namespace

void install_murk_menu(MenuHandlers& handlers) {
  handlers.slot(kMurkMurkMenu) = {&murk_update, &murk_bar_draw};
  handlers.at(Continuation::Murk) = &murk_resume;
}

}  // namespace tovel::fieldui
