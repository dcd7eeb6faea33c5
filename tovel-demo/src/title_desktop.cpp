// The title desktop's icon menu: the states an icon leads through, the set-up, the cursor,
// the per-frame animation with the icons' spin, the fade levels and the drawing.
#include "tovel/demo/title_desktop.h"

#include <algorithm>
#include <optional>

#include "title_sets.h"
#include "tovel/data/log.h"
#include "tovel/data/ps2f.h"
#include "tovel/demo/screen_fade.h"
#include "tovel/demo/seam.h"
#include "tovel/demo/title_frame.h"
#include "tovel/demo/title_menu.h"
#include "tovel/desktop/ps2f32.h"

namespace tovel::demo {
namespace {

using F = desktop::Ps2F32;
using desktop::AnimPlayer;
using ps2f::Mat4;
using ps2f::Vec4;

constexpr log::Target kLog{"tovel_demo::opening"};
constexpr std::uint32_t kIconSound = 2;

// Advances a player and gives the low byte of its step result. A player without a file gives 0, so
// it never looks finished; step_waited answers 1 in that case.
std::uint8_t step_bound(AnimPlayer& p) { return p.file ? std::uint8_t(p.step() & 0xFF) : 0; }

// Where a path animation puts the named object (as its posed objects place it: the
// player's base and the object's parent applied); the origin when it has no such object.
// Only the one object's matrix is made: the icons look theirs up every frame.
Vec4 object_point(const AnimPlayer& path, std::string_view name) {
  const Vec4 origin{0, 0, 0, ps2f::kOne};
  if (!path.file || name.empty()) return origin;
  const auto id = path.file->object_index(name);
  if (!id) return origin;
  // Only the object's and its parent's controllers are evaluated, not the whole clip's.
  const anim::Anim& clip = path.bound();
  // The time is held at the clip's end, so a path that has run out keeps its last pose.
  const std::uint32_t t = std::min(path.reached, clip.end_time());
  const auto find = [&](std::int32_t object) -> std::optional<anim::ObjectPose> {
    // A later controller of an object wins.
    for (auto c = clip.controllers.rbegin(); c != clip.controllers.rend(); ++c)
      if (c->object == object) return c->eval(t);
    return std::nullopt;
  };
  const std::optional<anim::ObjectPose> pose = find(*id);
  if (!pose) return origin;
  const auto p = path.file->objects.parents.find(*id);
  // An object with no parent entry counts as a child of object 0.
  const std::int32_t parent = p == path.file->objects.parents.end() ? 0 : p->second;
  // An object that is its own parent gets no parent pose, as its matrix would otherwise be applied
  // twice.
  const std::optional<anim::ObjectPose> up = parent == *id ? std::nullopt : find(parent);
  const Mat4 above = up ? Mat4::mul(path.base, up->matrix()) : path.base;
  const Mat4 m = Mat4::mul(above, pose->matrix());
  // Row 3 of the product holds the translation; the rotation is dropped.
  return {m[3].x, m[3].y, m[3].z, ps2f::kOne};
}

// The fade levels stay within 0 to 1: a fall from 0.02 by 0.05 ends at 0, and a rise from 0.98 by
// 0.05 ends at 1.
float fall(float level, float by) { return std::max(F::sub(level, by), 0.0f); }
float rise(float level, float by) { return std::min(F::add(level, by), 1.0f); }

}  // namespace

// Turns by 0.03 radians a call, about 209 calls for a full turn, and brings the result back
// between -pi and pi. From -3.13 the step gives -3.16, which is below -pi and becomes about 3.123.
float spin_angle(float angle) {
  constexpr float kPi = 3.1415927f, kTurn = 6.2831855f;
  float a = F::sub(angle, 0.03f);
  if (!F::le(a, kPi)) a = F::sub(a, kTurn);
  if (F::lt(a, -kPi)) a = F::add(a, kTurn);
  return a;
}

// Names all the players but binds just the camera; the others get their animations from setup,
// apply_set and the states. The file has to be moved into the desktop before the camera is bound,
// because the bind uses d.file.
TitleDesktop TitleDesktop::make(desktop::QrsFileRef f) {
  TitleDesktop d;
  d.load = CardDialog::load_dialog();
  d.import = CardDialog::import_dialog();
  d.boot = CardDialog::boot_dialog();
  d.camera = AnimPlayer::new_with("camera");
  for (std::size_t i = 0; i < kIcons; ++i) {
    d.icons[i] = AnimPlayer::new_with("ico" + std::to_string(i));
    d.icon_paths[i] = AnimPlayer::new_with("icod" + std::to_string(i));
    d.apps[i] = AnimPlayer::new_with("app" + std::to_string(i));
    d.app_paths[i] = AnimPlayer::new_with("appd" + std::to_string(i));
  }
  d.window = AnimPlayer::new_with("win");
  for (std::size_t i = 0; i < kBackdrops; ++i) d.back[i] = AnimPlayer::new_with("back" + std::to_string(i));
  d.file = std::move(f);
  d.camera.bind(d.file, "ANM_xdtcam00");
  step_bound(d.camera);
  return d;
}

void TitleDesktop::set_volume(std::uint16_t v) {
  volume = v;
  icon_count = v == 1 ? 3 : 4;
}

// Gives the state a menu entry leads to, or nothing outside 0 to 6. Entry 3 differs by volume: 12,
// the extra start, in volume 1 and 10, the import dialog, in the others. Entry 5 is the way back
// that settings_step takes, to state 2.
std::optional<std::uint32_t> TitleDesktop::action(std::int32_t entry) const {
  static constexpr std::array<std::uint32_t, 7> kFirst{4, 6, 8, 12, 12, 2, 15}, kLater{4, 6, 8, 10, 12, 2, 15};
  if (entry < 0 || entry > 6) return std::nullopt;
  return (volume == 1 ? kFirst : kLater)[std::size_t(entry)];
}

std::uint8_t TitleDesktop::step_waited(AnimPlayer& player, std::string_view name) {
  if (player.file) return std::uint8_t(player.step() & 0xFF);
  // Without its animation the player never ends; the wait ends at once instead.
  if (std::find(waits_told_.begin(), waits_told_.end(), name) == waits_told_.end()) {
    // Remembering the name limits the warning to one for each animation, though the wait may be
    // asked for every frame.
    waits_told_.emplace_back(name);
    kLog.warn("title: no animation {} in {}; not waiting for it", name, file ? file->name : std::string("none"));
  }
  return 1;
}

// The state acts first, then come the animation, the fade and the drawing, so a signal that
// animate collects is acted on in the next step. The return is 0 until kLeave, which hands back
// `result`.
std::int32_t TitleDesktop::step(TitleFrame& frame) {
  switch (state) {
    case kSetup: setup(); break;
    case kMenu:
      if (latch == 0) {
        // The cursor moves before the confirm button is read, so pressing both in one frame
        // confirms the new entry. The latch then holds the cursor still until the next step, which
        // enters the entry's state.
        icon_cursor(frame.pad, frame.requests);
        if (frame.pad.pressed & frame.confirm) {
          latch = 1;
          frame.requests.push_back(request::Se{card_sound::kConfirm});
        }
      } else {
        if (const auto next = action(selected)) state = *next;
        latch = 0;
      }
      break;
    case 4:
      apps[0].bind(file, "ANM_xdt_de00");
      state = 5;
      break;
    case 5:
      // animate has already run in this state or the one before it by the time this is read, so a
      // signal left from an earlier wait has been overwritten.
      if (back3_signal != 0) state = kLeave, result = kNewGame;
      break;
    case 6: open_load(); break;
    case 7: load_step(frame); break;
    case 8:
      apply_set(DesktopScreen::Settings, true);
      state = 9;
      settings_signal = 0, fade_counter = 0;
      break;
    case 9: settings_step(frame); break;
    case 10:
      apply_set(DesktopScreen::Import, true);
      state = 11;
      fade_counter = 0;
      break;
    case 11: import_step(frame); break;
    case 12: start_extra(); break;
    case 13:
      if (back3_signal != 0) state = kLeave, result = kNewGame;
      frame.parody = 1;
      break;
    case kIdleFade: break;
    case kLeave:
      // Prepares the menu for the next visit with entry 1 selected. setup also changes the state
      // to kMenu, and the return skips this step's animation and drawing.
      selected = 1;
      setup();
      return result;
    default: break;
  }
  animate();
  if (frame_flags != kSkipFade) fade_step(frame.menu);
  draw(frame.layers);
  // Idle frames are counted in the menu and during its fade. A cursor press or repeat sets the
  // count to zero in the menu; in kIdleFade the cursor is not read, so the count runs on to the
  // leave frame.
  if (state == kMenu || state == kIdleFade) {
    ++idle;
    if (idle == kIdleFadeFrame) {
      state = kIdleFade;
      black_pulse(frame.fade);
    } else if (idle == kIdleLeaveFrame) {
      state = kLeave, result = kIdle;
    }
  }
  // The flags last for one step, so kSkipFade holds back a single fade_step.
  frame_flags = 0;
  return 0;
}

void TitleDesktop::setup() {
  const sets::MenuSet& m = sets::menu_set(volume);
  for (std::size_t i = 0; i < kIcons; ++i) {
    app_names[i] = sets::anm(m.apps[i]);
    selected_app_names[i] = sets::anm(m.selected_apps[i]);
    icon_names[i] = sets::anm(m.icons[i]);
    icon_path_names[i] = sets::anm(m.icon_paths[i]);
  }
  back_names = sets::backdrop_names(volume);
  idle = 0;
  state = kMenu;
  icons[0].alpha = icons[2].alpha = fade_b;
  apps[0].alpha = apps[2].alpha = fade_a;
  // The count is held to 0 to 5 because it bounds the loops over the five-entry sets.
  const std::size_t n = std::size_t(std::clamp(in_use(), 0, 5));
  // Backdrops 1 and 2 and the icons are bound when bind_pending is set; a later setup without it
  // leaves their animations as they are.
  if (bind_pending) {
    back[1].bind(file, back_names[1]);
    back[2].bind(file, back_names[2]);
    for (std::size_t i = 0; i < n; ++i) icons[i].bind(file, icon_names[i]);
    bind_pending = 0;
  }
  back[0].bind(file, back_names[0]);
  back[3].bind(file, back_names[3]);
  for (std::size_t i = 0; i < n; ++i) {
    // Clears the offset that apply_set gave the app when a dialog was open.
    apps[i].base = Mat4::identity();
    apps[i].bind(file, std::int32_t(i) == selected ? selected_app_names[i] : app_names[i]);
  }
  // The extra icon's app, the last in use, gets its plain animation even when it is the selected
  // one.
  if (extra_icon && n > 0) apps[n - 1].bind(file, app_names[n - 1]);
  const sets::Five& objects = sets::icon_objects(volume);
  for (std::size_t i = 0; i < n; ++i) {
    // The order matters: object_point reads the path's bound clip and reached time, so the path is
    // bound and stepped before the icon is placed by it.
    icon_paths[i].bind(file, icon_path_names[i]);
    step_bound(icon_paths[i]);
    icon_objects[i] = std::string(objects[i]);
    icons[i].base = Mat4::from_translation(object_point(icon_paths[i], icon_objects[i]));
  }
}

// Switches the whole desktop to a dialog's opening or closing set. The names are stored before
// they are bound because later rebinds and step_waited's warning use them.
void TitleDesktop::apply_set(DesktopScreen screen, bool opening) {
  const sets::Transition& t = sets::transition(screen, opening);
  const bool first = volume == 1;
  // Volumes 1 to 4 become indices 0 to 3, and a volume outside that range takes the nearest end.
  const std::size_t v = std::clamp<std::size_t>(volume, 1, 4) - 1;
  window_name = sets::anm(t.window);
  back_names[0] = sets::anm(t.back0[v]);
  back_names[3] = sets::anm(t.back3);
  const sets::Five& app_set = sets::app_set(screen, volume);
  for (std::size_t i = 0; i < kIcons; ++i) {
    icon_path_names[i] = sets::anm(first ? t.icon_paths_v1[i] : t.icon_paths[i]);
    app_path_names[i] = sets::anm(first ? t.app_paths_v1[i] : t.app_paths[i]);
    app_names[i] = sets::anm(app_set[i]);
  }
  const std::size_t n = std::size_t(std::clamp(in_use(), 0, 5));
  window.bind(file, window_name);
  for (std::size_t i = 0; i < n; ++i) apps[i].bind(file, app_names[i]);
  back[0].bind(file, back_names[0]);
  back[3].bind(file, back_names[3]);
  const sets::Five& icon_objs = sets::icon_objects(volume);
  const sets::Five& menu_objs = sets::menu_objects(volume);
  for (std::size_t i = 0; i < n; ++i) {
    icon_paths[i].bind(file, icon_path_names[i]);
    step_bound(icon_paths[i]);
    icon_objects[i] = std::string(icon_objs[i]);
    icons[i].base = Mat4::from_translation(object_point(icon_paths[i], icon_objects[i]));
  }
  for (std::size_t j = 0; j < n; ++j) {
    app_paths[j].bind(file, app_path_names[j]);
    step_bound(app_paths[j]);
    menu_objects[j] = std::string(menu_objs[j]);
    apps[j].base = Mat4::from_translation(object_point(app_paths[j], menu_objects[j]));
  }
}

void TitleDesktop::icon_cursor(const PadFrame& p, DemoRequests& requests) {
  bool moved = false;
  const auto direction = [&](std::uint32_t bit, std::int32_t by) {
    if (p.pressed & bit) {
      selected += by, moved = true, idle = 0;
    } else if (p.released & bit) {
      repeat_threshold = 30;
    } else if (p.repeat & bit) {
      // Holding a direction moves the cursor when the counter meets the threshold. After a move
      // the counter restarts at 2 with a threshold of 9, so the next one comes 7 repeat frames
      // later; a release puts the threshold back to 30.
      ++repeat_counter;
      if (repeat_counter == repeat_threshold) {
        repeat_counter = 2, repeat_threshold = 9;
        selected += by, moved = true, idle = 0;
      }
    }
  };
  direction(pad::kUp, -1);
  direction(pad::kDown, 1);
  const std::int32_t last = in_use() - 1;
  // A press past either end is pulled back without a sound or a rebind, as those belong to the
  // last branch. Up on entry 0 gives -1 and returns to 0.
  if (selected < 0) selected = 0;
  else if (selected > last) selected = last;
  else if (moved) {
    select_apps(selected);
    requests.push_back(request::Se{kIconSound});
  }
}

// The cursor moves one entry at a time, so the app that was selected is a neighbour of k. Both
// neighbours go back to their plain animation and k gets the selected one.
void TitleDesktop::select_apps(std::int32_t k) {
  if (volume == 1 && (k == 3 || k == 4)) k = 3;
  if (k < 0 || k > 4) return;
  const auto i = std::size_t(k);
  if (k > 0) apps[i - 1].bind(file, app_names[i - 1]);
  apps[i].bind(file, selected_app_names[i]);
  // The upper neighbour must be in use: with four icons and k at 3, app 4 is rebound only when
  // there is an extra icon.
  if (k + 1 < 5 && (k + 1 < icon_count || (k + 1 == icon_count && extra_icon))) apps[i + 1].bind(file, app_names[i + 1]);
}

// Steps the first three backdrops, apps and icons in every state; the later icons and apps depend
// on the count in use. Backdrop 3 and the window move only in the states that wait for them.
void TitleDesktop::animate() {
  const std::size_t n = std::size_t(std::clamp(in_use(), 0, 5));
  for (std::size_t i = 0; i < 3; ++i) step_bound(back[i]);
  for (std::size_t i = 0; i < 3; ++i) step_bound(apps[i]);
  for (std::size_t i = 0; i < 3; ++i) step_bound(icons[i]);
  for (std::size_t i = 3; i < n; ++i) step_bound(icons[i]), step_bound(apps[i]);
  const auto keep = [](std::int32_t& signal, std::int32_t r) {
    // -1 means that nothing was waited for this frame, so the previous signal stays.
    if (r != -1) signal = r;
  };
  switch (state) {
    case 4: case 5: case 13: back3_signal = step_waited(back[3], back_names[3]); break;
    case 7: keep(load_signal, step_dialog_players(std::int32_t(n), load_state, 3)); break;
    case 9: keep(settings_signal, step_dialog_players(std::int32_t(n), settings_state, 4)); break;
    case 11: keep(import_signal, step_dialog_players(std::int32_t(n), import_state, 3)); break;
    default: break;
  }
  spin = spin_angle(spin);
  for (std::size_t i = 0; i < n; ++i) {
    if (icon_objects[i].empty()) continue;
    // The icon is placed anew each frame from its path's object and turned by the shared spin
    // about the y axis. This comes after the paths have been stepped, so it uses this frame's
    // position.
    icons[i].base = Mat4::from_rt_xyz(object_point(icon_paths[i], icon_objects[i]), {0, F::bits(spin), 0, 0});
  }
}

// `s` is the dialog's own state and `f` the one in which it closes. Opening reports the window's
// end and closing reports backdrop 3's; both players move in either case. In between, neither is
// stepped and the result is -1.
std::int32_t TitleDesktop::step_dialog_players(std::int32_t n, std::uint32_t s, std::uint32_t f) {
  const std::size_t count = std::size_t(std::clamp(n, 0, 5));
  for (std::size_t i = 0; i < count; ++i) step_bound(icon_paths[i]);
  for (std::size_t i = 0; i < count; ++i) {
    step_bound(app_paths[i]);
    if (!menu_objects[i].empty())
      apps[i].base = Mat4::from_translation(object_point(app_paths[i], menu_objects[i]));
  }
  if (s == 0) {
    const std::uint8_t opened = step_waited(window, window_name);
    step_bound(back[3]);
    return opened;
  }
  if (s == f) {
    step_bound(window);
    return step_waited(back[3], back_names[3]);
  }
  return -1;
}

void TitleDesktop::settings_step(TitleFrame& frame) {
  switch (settings_state) {
    case 0:
      if (settings_signal != 0) settings_state = 1;
      break;
    case 1:
      frame.menu.set_mode(1);
      settings_state = 2;
      break;
    case 2:
      // Cancel counts only while the menu reports state 1, so a press during its opening is
      // ignored.
      if (frame.menu.menu_state() == 1 && (frame.pad.pressed & frame.cancel)) settings_state = 3;
      break;
    case 3:
      if (frame.menu.menu_state() == -1) {
        settings_state = 4;
        // The count restarts for the closing, as fade_step also raised it while the dialog was
        // open; without this the fade back would begin too early.
        fade_counter = 0, settings_signal = 0;
        apply_set(DesktopScreen::Settings, false);
      }
      break;
    case 4:
      if (settings_signal != 0) {
        settings_state = 0;
        state = *action(5);
        // The levels jump to full on return, and kSkipFade keeps this step's fade from running
        // after them.
        fade_a = fade_b = 1.0f;
        frame_flags = kSkipFade;
      }
      break;
    default: break;
  }
}

void TitleDesktop::open_load() {
  fade_counter = 0;
  if (load_state == 0) {
    state = 7;
    apply_set(DesktopScreen::Load, true);
  } else if (load_state == 1) {
    apply_set(DesktopScreen::Load, false);
  }
}

void TitleDesktop::start_extra() {
  // The extra entry's app is number 3 in volume 1 and number 4 in the others, matching
  // select_apps.
  if (volume == 1) apps[3].bind(file, "ANM_xdt_de03");
  else apps[4].bind(file, "ANM_xdt_de13");
  state = 13;
}

// Each dialog fades the other entries and leaves its own icon lit: loading skips icon 1, settings
// icon 2 and importing icon 3.
void TitleDesktop::fade_step(const TitleMenu& menu) {
  const float by = fade_step_size;
  const auto dialog_levels = [&](std::uint32_t s, bool importing) {
    if (s == 0) {
      fade_a = fall(fade_a, by), fade_b = fade_a;
    } else {
      // The value before the increment is tested, so with the counter at 0 thirty frames pass and
      // the levels start to rise on the thirty-first.
      const std::int32_t before = fade_counter++;
      if (s == 3 && before > 29) fade_b = rise(fade_b, by), fade_a = rise(fade_a, by);
    }
    icons[0].alpha = icons[2].alpha = fade_b;
    apps[0].alpha = apps[2].alpha = fade_a;
    if (importing) icons[1].alpha = fade_b, apps[1].alpha = fade_a;
  };
  switch (state) {
    case 7: dialog_levels(load_state, false); break;
    case 11: dialog_levels(import_state, true); break;
    case 9: {
      const std::uint32_t s = settings_state;
      if (s == 0) {
        fade_a = fall(fade_a, by), fade_b = fade_a;
      } else if (s == 2) {
        const float twice = F::mul(2.0f, by);
        // The window's level moves at twice the speed of the icons, up while the menu is in state
        // 1 and down otherwise.
        fade_c = menu.menu_state() == 1 ? rise(fade_c, twice) : fall(fade_c, twice);
      } else {
        const std::int32_t before = fade_counter++;
        if (s == 4 && before > 29) fade_b = rise(fade_b, by), fade_a = rise(fade_a, by), fade_c = 1.0f;
      }
      icons[0].alpha = icons[1].alpha = fade_b;
      window.alpha = fade_c;
      apps[0].alpha = apps[1].alpha = fade_a;
      break;
    }
    default: break;
  }
  if (volume >= 2 && state != 11) icons[3].alpha = fade_b, apps[3].alpha = fade_a;
  const std::int32_t n = in_use();
  // The extra icon is the last in use and follows the levels in every state; the range test keeps
  // n - 1 inside the arrays.
  if (extra_icon && n >= 1 && n <= 5) icons[std::size_t(n - 1)].alpha = fade_b, apps[std::size_t(n - 1)].alpha = fade_a;
}

// Draws by the state this step ended in, so a dialog entered in this step already shows its window
// and backdrop 3.
void TitleDesktop::draw(desktop::Layers& layers) const {
  const std::size_t n = std::size_t(std::clamp(in_use(), 0, 5));
  for (std::size_t i = 0; i < 3; ++i) draw_posed_models(layers, back[i]);
  for (std::size_t i = 0; i < 3; ++i) draw_posed_models(layers, apps[i]);
  for (std::size_t i = 0; i < 3; ++i) draw_posed_models(layers, icons[i]);
  for (std::size_t i = 3; i < n; ++i) draw_posed_models(layers, icons[i]), draw_posed_models(layers, apps[i]);
  switch (state) {
    case 4: case 5: case 6: case 8: case 10: case 12: case 13: case 15: draw_posed_models(layers, back[3]); break;
    case 7: case 9: case 11:
      draw_posed_models(layers, back[3]);
      draw_posed_models(layers, window);
      break;
    default: break;
  }
}

}  // namespace tovel::demo
