// The desktop's frame: the card work the system menu's save screen asked for, the menu,
// the desktop's picture by the state machine (opening, icons, an open application,
// leaving), the kept copy behind a frozen menu, and the menu and staff roll on top.
#include <utility>

#include "tovel/desktop/desktop_state.h"
#include "tovel/desktop/layers.h"
#include "tovel/gs/frame.h"

namespace tovel::desktop {
namespace {

constexpr std::uint32_t kBlack = 0x80000000u;
// The news window the news application draws its list and pages in.
constexpr DesktopRect kNewsRect{116, 140, 180, 364};
constexpr std::uint8_t kMail = 1, kNews = 2, kAccess = 3, kAudio = 4, kData = 5;

}  // namespace

gs::GsFrame DesktopState::update(const PadState& pad) {
  // 1. The frame counter, unless the scene set it for this frame.
  if (no_count) no_count = 0;
  else frame_counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(frame_counter) + 1u);

  // 2. The save screen's hand-shake: the card work runs while the menu waits on it, and
  // while the data application is open, whose saves would otherwise never reach the card.
  if (menu.save_flag == 1) menu.save_flag = 2;
  const bool data_open = state == kAppOpen && app == kData;
  if ((menu.save_flag == 2 || data_open) && data.sys.active == 1 && data.card && data.sys.poll(*data.card))
    data.sys.process(*data.card, *ctx.save);

  // 3. The system menu.
  const PlayerNames names = PlayerNames::from_save(ctx);
  DtMenuInput input{names, ctx, codes, pad.pressed, pad.repeat, menu_permission};
  input.save_sys = &data.sys;
  menu.update(input);

  // 4. While the menu is open the desktop gets no buttons.
  const PadState desk_pad = menu.current == -1 && menu.target == -1 ? pad : PadState{};

  // 5. The desktop's picture.
  gs::GsFrame frame;
  if (frozen) {
    // The event scripts blank the desktop: only the overlays are drawn.
  } else if (menu.freeze) {
    if (frame_cache) frame = copy_frame(*frame_cache);
  } else {
    Layers layers(view);
    step_state(layers, desk_pad);
    view = layers.view;
    frame = std::move(layers).into_frame();
    if (frame_cache && menu.freeze_set) {
      frame = copy_frame(*frame_cache);
    } else if (frame_cache) {
      copy_frame_into(*frame_cache, frame);
    } else {
      frame_cache = copy_frame(frame);
    }
  }

  // 7. The menu and the staff roll over it, with the picture records the frame holds.
  Layers overlay(view);
  overlay.textures = std::move(frame.file_textures);
  draw_overlay(overlay);

  // 8. The desktop's items first, so the menu and the roll are drawn last.
  gs::GsFrame top = std::move(overlay).into_frame();
  frame.file_textures = std::move(top.file_textures);
  frame.items.reserve(frame.items.size() + top.items.size());
  for (gs::GsItem& item : top.items) frame.items.push_back(std::move(item));

  // 9. The menu's permission for the next frame.
  menu_permission = menu_permission_after(codes, menu_permission);
  return frame;
}

void DesktopState::draw_overlay(Layers& overlay) {
  const PlayerNames names = PlayerNames::from_save(ctx);
  menu.draw(overlay, files.font, names, static_cast<std::uint32_t>(frame_divisor));
  if (!staff_roll) return;
  if (staff_delay > 0) {
    --staff_delay;
    return;
  }
  staff_roll->step();
  if (staff_roll->finished) {
    codes.push_back({.code = kCodeStaffMusicStop});
    ctx.words[1] = staff_roll->lcg;
    staff_roll.reset();
    return;
  }
  // The pictures are loaded when the roll asks for another file; a failed load keeps the
  // name, so it is not tried again every frame.
  if (!staff_pictures || staff_pictures->name != staff_roll->picture) {
    const std::string_view file = staff_roll->table.qrs;
    const std::string name(staff_roll->picture.begin(), staff_roll->picture.end());
    staff_pictures = StaffPictures{staff_roll->picture, ClutTexture::load_all(*files.archive, file, name)};
  }
  staff_roll->draw(overlay, files.font, staff_pictures->picture ? &*staff_pictures->picture : nullptr);
}

void DesktopState::step_state(Layers& layers, const PadState& pad) {
  switch (state) {
    case kStart: state = kFirstSound; break;
    case kFirstSound:
      sound(kSoundFirstFrame);
      state = kOpening;
      break;
    case kOpening:
      if (shell.opening(layers, ctx, pad.pressed, codes)) end_opening();
      break;
    case kIcons: icons(layers, pad); break;
    case kAppOpen: app_step(layers, pad); break;
    case kLeaving:
      if (leave_counter >= kLeaveFrames) {
        layers.fade_screen(Layers::kFrontLayer, 0, kBlack, kLeaveFrames, kLeaveFrames);
        codes.push_back({.code = kCodeChangeMode, .a = 4, .b = 7});
        shell.picked = -1;
        state = kLeft;
      } else {
        // The icons and the slide keep moving under the fade.
        shell.slide(layers);
        shell.draw(layers, mail_flag(), news_flag());
        new_mail_notice(layers);
        layers.fade_screen(Layers::kFrontLayer, 0, kBlack, std::uint32_t(leave_counter), kLeaveFrames);
        ++leave_counter;
      }
      break;
    case kLeft: layers.fade_screen(Layers::kFrontLayer, 0, kBlack, kLeaveFrames, kLeaveFrames); break;
    default: state = kFirstSound; break;
  }
}

void DesktopState::end_opening() {
  // The save's lists are built once, after the opening.
  shell.notice_kind = mail.load_list(*ctx.save) ? 1 : 0;
  if (shell.notice_kind != 0) {
    shell.notice_alpha = 0, shell.notice_counter = 0;
    mail.notice_frames = 0;
    sound(kSoundNewMail);
  }
  news.fill_list(*ctx.save);
  access.build_list(*ctx.save);
  audio.build_lists(ctx);
  state = kIcons;
}

void DesktopState::shell_frame(Layers& layers, bool take_enabled) {
  const bool done = shell.slide(layers);
  if (take_enabled) shell.input_enabled = done ? 1 : 0;
  shell.draw(layers, mail_flag(), news_flag());
  new_mail_notice(layers);
}

void DesktopState::icons(Layers& layers, const PadState& pad) {
  shell.input(ctx, pad.pressed, codes);
  const std::int32_t t = shell.picked;
  if (t < 0 || t > 5) {
    shell_frame(layers, true);
    shell.picked = -1;
    return;
  }
  if (t == 0) {
    codes.push_back({.code = kCodeMenuPermission, .flag = 0});
    sound(kSoundLeave);
    codes.push_back({.code = kCodeFadeOut});
    shell_frame(layers, false);
    layers.fade_screen(Layers::kFrontLayer, 0, kBlack, 0, kLeaveFrames);
    leave_counter = 1;
    state = kLeaving;
    return;
  }
  shell.plain = 0;
  switch (t) {
    case kMail:
      mail.open(viewports);
      sound(kSoundAppOpened);
      break;
    case kNews:
      viewports[0] = viewport_from_rect(kNewsRect);
      sound(kSoundAppOpened);
      break;
    case kAccess:
      access.open(viewports, *ctx.save);
      sound(kSoundAppOpened);
      break;
    case kAudio: {
      DesktopContext c = context(layers);
      audio.open(c);
      sound(kSoundAppOpened);
      break;
    }
    default: {
      codes.push_back({.code = kCodeMenuPermission, .flag = 0});
      sound(kSoundAppOpened);
      DesktopContext c = context(layers);
      data.open(c);
      break;
    }
  }
  state = kAppOpen;
  app = static_cast<std::uint8_t>(t);
  app_step(layers, pad);
}

void DesktopState::app_step(Layers& layers, const PadState& pad) {
  DesktopContext c = context(layers);
  std::int32_t result = 0;
  switch (app) {
    case kMail: result = mail.step(c, pad); break;
    case kNews: result = news.step(c, pad); break;
    case kAccess: result = access.step(c, pad); break;
    case kAudio: result = audio.step(c, pad); break;
    case kData: result = data.step(c, pad); break;
    default: result = (pad.pressed & cancel_mask(ctx)) ? -1 : 0; break;
  }
  if (result == -1) {
    sound(kSoundAppClosed);
    if (app == kData) {
      codes.push_back({.code = kCodeMenuPermission, .flag = 1});
      data.sys.active = 0;
      if (data.sys.volume >= 2) data.sys.flag_a = 0, data.sys.flag_b = 1;
    }
    state = kIcons;
    shell_frame(layers, true);
    shell.picked = -1;
    return;
  }
  switch (app) {
    case kMail: mail.draw(c); break;
    case kNews: news.draw(c); break;
    case kAudio: audio.draw(c); break;
    case kData: data.draw(c); break;
    default: break;
  }
  // The wallpaper chosen in the access screen takes over at once; a file that does not
  // load leaves the old one.
  if (const auto changed = std::exchange(access.changed, std::nullopt); changed && *changed < access.entries.size())
    (void)shell.set_wallpaper(files, access.entries[*changed]);
  switch (app) {
    case kNews: shell.draw_page(layers, kNews, mail_flag(), news_flag(), news.page_state == 3); break;
    case kMail: shell.draw_mail_page(layers, mail_flag(), news_flag()); break;
    default: shell.draw_page(layers, app, mail_flag(), news_flag(), false); break;
  }
  new_mail_notice(layers);
  audio.draw_fade(layers);
  if (app == kAccess) access.draw(c);
}

}  // namespace tovel::desktop
