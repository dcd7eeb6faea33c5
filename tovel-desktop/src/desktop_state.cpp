// The desktop's construction in its order (files, shell, applications, menu, first codes),
// the staff roll's start and the pieces the desktop host reaches.
#include "tovel/desktop/desktop_state.h"

#include <fmt/format.h>

#include <algorithm>

#include "tovel/data/store.h"
#include "tovel/data/tables.h"
#include "tovel/data/title_tables.h"
#include "tovel/desktop/content.h"

namespace tovel::desktop {
namespace {

// Only the low two bits of the volume count, so 5 reads the tables of 1. The result points at the
// loaded record rather than a copy, and a load error is rewrapped as a format error.
template <class T>
DataResult<const T*> group_of(std::uint8_t volume, store::Group group, store::GroupReader<T> read) {
  auto loaded = store::instance().group_checked<T>(Volume::from_index(volume & 3), group, read);
  if (!loaded) return std::unexpected(DataError::format(std::move(loaded.error())));
  return *loaded;
}

// Drops the load error and returns nullopt, so a picture that cannot be loaded does not by itself
// end the build here.
std::optional<ClutTexture> picture(const Archive& archive, std::string_view file, std::string_view texture,
                                   std::optional<std::string_view> palette) {
  auto loaded = ClutTexture::load(archive, file, texture, palette);
  if (!loaded) return std::nullopt;
  return std::move(*loaded);
}

// Gives the save context back along with the error, so a failed build does not cost the caller its
// save.
DesktopBuild failed(DataError error, SaveContext ctx) {
  return std::unexpected(DesktopBuildError{std::move(error), std::move(ctx)});
}

}  // namespace

DesktopState::DesktopState(DesktopAssets f, DtMenuScreen m, SaveContext c, DesktopShell s)
    : files(std::move(f)), menu(std::move(m)), ctx(std::move(c)), shell(std::move(s)), viewports(desktop_viewports()) {}

DesktopBuild DesktopState::make(const DiscSource& disc, ArchiveRef archive, SaveContext ctx) {
  auto files = DesktopAssets::create(disc, std::move(archive));
  if (!files) return failed(std::move(files.error()), std::move(ctx));
  return make(std::move(*files), std::move(ctx));
}

// Builds every part as a local first and assembles the state only when nothing can fail any more.
// ctx is moved only on a failing return or into the finished state, so each early exit still has
// it to hand back.
DesktopBuild DesktopState::make(DesktopAssets files, SaveContext ctx) {
  const std::uint8_t volume = files.volume;
  // 1. The tables every part reads; a volume without them has no desktop.
  auto tables = group_of<DesktopTables>(volume, store::Group::Desktop, &store::read_group_record<DesktopTables>);
  if (!tables) return failed(std::move(tables.error()), std::move(ctx));
  auto mail_tables = group_of<Mail>(volume, store::Group::Mail, &store::read_group_record<Mail>);
  if (!mail_tables) return failed(std::move(mail_tables.error()), std::move(ctx));
  auto title = group_of<Title>(volume, store::Group::Title, &store::read_group_record<Title>);
  if (!title) return failed(std::move(title.error()), std::move(ctx));
  const DesktopTables& desk = **tables;
  // Must come before step 2, which picks a wallpaper entry from this list.
  if (desk.walls.empty()) return failed(DataError::format("Desktop.walls is empty: the desktop has no wallpaper"), std::move(ctx));

  // 2. The shell, with the save's wallpaper (a negative number counts as 0).
  const auto wall = static_cast<std::int8_t>(ctx.save->u8_at(kWallpaperByte));
  auto shell = DesktopShell::make(files, wallpaper_entry(desk, std::uint64_t(std::max<std::int8_t>(wall, 0))));
  if (!shell) return failed(std::move(shell.error()), std::move(ctx));

  // 3. The applications, then 4. the system menu with the window and controller pictures.
  MailScreen mail = MailScreen::make(**mail_tables, desk, files, *ctx.save);
  NewsScreen news = NewsScreen::make(desk, files);
  AccessScreen access = AccessScreen::make(desk, files);
  auto audio = AudioScreen::make(desk, files, ctx);
  if (!audio) return failed(std::move(audio.error()), std::move(ctx));
  DataScreen data = DataScreen::make(**title, files);
  auto control = picture(*files.archive, "xcontrol", "TEX_xcontrol", std::nullopt);
  auto window = picture(*files.archive, "xwindow", "TEX_xwindo00", "CLT_xwindo00");
  auto menu = DtMenuScreen::load(volume, std::move(window), std::move(control));
  if (!menu) return failed(std::move(menu.error()), std::move(ctx));

  // files, ctx, menu and shell are moved from here on; later code has to go through s, as the
  // music byte below does.
  std::unique_ptr<DesktopState> s(new DesktopState(std::move(files), std::move(*menu), std::move(ctx), std::move(*shell)));
  s->mail = std::move(mail);
  s->news = std::move(news);
  s->access = std::move(access);
  s->audio = std::move(*audio);
  s->data = std::move(data);
  // 5. The desktop's music (a negative number plays 0) and the menu allowed.
  const auto music = static_cast<std::int8_t>(s->ctx.save->u8_at(kMusicByte));
  s->codes.push_back({.code = kCodeDesktopMusic, .b = std::uint64_t(std::max<std::int8_t>(music, 0))});
  s->codes.push_back({.code = kCodeMenuPermission, .flag = 1});
  return s;
}

// Returns nullopt on success and an error text on failure. The table is loaded before anything is
// changed, so a failure leaves the running desktop as it was.
std::optional<std::string> DesktopState::start_staff_roll() {
  auto table = group_of<StaffRoll>(files.volume, store::Group::StaffRoll, &store::read_group_record<StaffRoll>);
  if (!table) return fmt::format("staff roll: {}", table.error().display());
  // emplace replaces any earlier roll, and the pictures and delay are reset with it so that
  // nothing carries over.
  staff_roll.emplace(**table, frame_counter, ctx.rng, PlayerNames::from_save(ctx));
  staff_pictures.reset();
  staff_delay = kStaffDelay;
  codes.push_back({.code = kCodeStaffMusic, .a = 1});
  return std::nullopt;
}

void DesktopState::apply_start_words(std::uint32_t a, std::uint32_t b) {
  shell.start_words = {a, b};
  shell.first_start_word = a;
  // Puts the cursor on icon 1 with a move pending, so the next slide rebinds its pages, and keeps
  // input off until it is enabled again.
  shell.reset_cursor();
}

void DesktopState::open_message(std::uint8_t kind, std::uint32_t flags, OptText line0,
                                std::span<const TextBytes> lines, std::int32_t, const PlayerNames& names) {
  menu.open_message(kind, flags, line0, lines, names);
}

// The player names are read from the save on each call, so a changed name shows up in the next
// context built.
DesktopContext DesktopState::context(Layers& layers) {
  return DesktopContext{PlayerNames::from_save(ctx), layers, files, ctx, codes, viewports, frame_counter, frame_divisor};
}

// Runs the new-mail notice by one frame. notice_counter is what draw_new_mail returned last time:
// below 200 the notice fades in, at 200 it holds, and above 200 it fades out until the kind
// returns to 0. Kinds other than 1 are drawn without any fading.
void DesktopState::new_mail_notice(Layers& layers) {
  std::int32_t& k = shell.notice_kind;
  std::int32_t& n = shell.notice_counter;
  std::int32_t& v = shell.notice_alpha;
  if (k == 0) return;
  if (n > 200) {
    if (k == 1) {
      // The alpha is stored before the subtraction, so a fade from 128 shows 128, 123 and so on
      // down to 3, then v reaches -2 and the notice ends.
      mail.notice_alpha = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
      v -= 5;
      if (v <= 0) k = 0;
    }
  } else if (k == 1 && n != 200 && v < 128) {
    // Capping at 123 before adding 5 makes the rise stop at exactly 128: 120 gives 125, and 125
    // gives 128.
    v = std::min(v, 123) + 5;
    mail.notice_alpha = static_cast<std::uint8_t>(v);
  }
  DesktopContext c = context(layers);
  // Drawn after the alpha is set, so this frame shows the new value; the returned counter steers
  // the next call.
  n = mail.draw_new_mail(c);
}

}  // namespace tovel::desktop
