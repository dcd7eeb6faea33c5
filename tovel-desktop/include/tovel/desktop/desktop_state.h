#pragma once
// The running desktop of a volume: its files, the shell's picture, the five applications,
// the system menu and the staff roll, stepped once a frame by the desktop scene. The
// update returns the frame and leaves the codes the scene turns into its requests.
//
//   auto made = DesktopState::make(disc, archive, std::move(save));
//   if (!made) report(made.error().error), keep(std::move(made.error().ctx));
//   gs::GsFrame frame = (*made)->update(pad);
//   take((*made)->codes);
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/error.h"
#include "tovel/desktop/acces.h"
#include "tovel/desktop/audio.h"
#include "tovel/desktop/clut_texture.h"
#include "tovel/desktop/data.h"
#include "tovel/desktop/desktop.h"
#include "tovel/desktop/desktop_assets.h"
#include "tovel/desktop/desktop_shell.h"
#include "tovel/desktop/dtmenu.h"
#include "tovel/desktop/mail.h"
#include "tovel/desktop/message_slot.h"
#include "tovel/desktop/news.h"
#include "tovel/desktop/save_context.h"
#include "tovel/desktop/staffroll.h"
#include "tovel/gs/frame.h"

namespace tovel::desktop {

class DesktopState;

// A desktop that could not be built gives the scene its save context back.
struct DesktopBuildError {
  DataError error;
  SaveContext ctx;
};
using DesktopBuild = std::expected<std::unique_ptr<DesktopState>, DesktopBuildError>;

// The staff roll's pictures: the name they were loaded for, and none when that failed.
struct StaffPictures {
  std::vector<std::uint8_t> name;
  std::optional<ClutTexture> picture;
};

class DesktopState final : public DesktopMessages {
 public:
  // Main-update states.
  static constexpr std::uint8_t kStart = 0, kFirstSound = 1, kOpening = 2, kIcons = 3, kAppOpen = 4, kLeaving = 5,
                                kLeft = 6;
  static constexpr std::uint8_t kStaffDelay = 3;
  static constexpr std::int32_t kLeaveFrames = 20;

  MailScreen mail;
  NewsScreen news;
  AccessScreen access;
  AudioScreen audio;
  DataScreen data;
  DesktopAssets files;
  DtMenuScreen menu;
  std::vector<MenuCode> codes;
  std::optional<gs::GsFrame> frame_cache;
  std::optional<StaffRollPlayer> staff_roll;
  std::optional<StaffPictures> staff_pictures;
  std::uint8_t staff_delay = 0;
  SaveContext ctx;
  DesktopShell shell;
  std::uint8_t state = kStart;
  std::uint8_t app = 0;
  std::int32_t leave_counter = 0;
  std::array<Viewport, 3> viewports;
  View view;
  std::int32_t frame_counter = 0;
  std::int32_t frame_divisor = 1;
  std::uint8_t menu_permission = 1;
  std::uint8_t no_count = 0;
  std::uint8_t frozen = 0;
  // Kept for the desktop host; nothing of the desktop sets or reads them, and the pause
  // flag stays clear.
  std::array<std::uint8_t, 2> staff_roll_flags{};
  std::uint8_t pause_flag = 0;
  std::uint32_t pause_value = 0;

  // The volume's desktop over the disc's overlay and the archive, with the save context
  // moved in; a failure gives the context back with the error.
  static DesktopBuild make(const DiscSource& disc, ArchiveRef archive, SaveContext ctx);
  // The same over files already loaded (the overlay checked).
  static DesktopBuild make(DesktopAssets files, SaveContext ctx);

  DesktopState(const DesktopState&) = delete;
  DesktopState& operator=(const DesktopState&) = delete;

  // One frame.
  gs::GsFrame update(const PadState& pad);

  // Replaces the data screen's card (the old one is dropped).
  void set_card_access(std::unique_ptr<CardAccess> access) { data.set_card_access(std::move(access)); }
  // Starts the volume's staff roll over any running one; the roll is first stepped three
  // frames later. None, or why the volume's staff roll does not load.
  std::optional<std::string> start_staff_roll();
  // The title's two start words into the shell, whose cursor goes back to its first values.
  void apply_start_words(std::uint32_t a, std::uint32_t b);
  // One frame of the new-mail notice.
  void new_mail_notice(Layers& layers);

  // The event scripts' messages open in the system menu's window (its page 7).
  const SaveContext& save_context() const override { return ctx; }
  void open_message(std::uint8_t kind, std::uint32_t flags, OptText line0, std::span<const TextBytes> lines,
                    std::int32_t count, const PlayerNames& names) override;

 private:
  DesktopState(DesktopAssets files, DtMenuScreen menu, SaveContext ctx, DesktopShell shell);

  DesktopContext context(Layers& layers);
  void step_state(Layers& layers, const PadState& pad);
  void end_opening();
  void icons(Layers& layers, const PadState& pad);
  void app_step(Layers& layers, const PadState& pad);
  void shell_frame(Layers& layers, bool take_enabled);
  void draw_overlay(Layers& overlay);
  void sound(std::uint32_t n) { codes.push_back({.code = kCodeSound, .a = n}); }
  bool mail_flag() const { return mail.unread > 0; }
  bool news_flag() const { return news.unread > 0; }
};

}  // namespace tovel::desktop
