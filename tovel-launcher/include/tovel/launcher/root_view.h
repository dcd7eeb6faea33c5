#pragma once
// The launcher window's content, built afresh from the Launcher state on every frame:
// the frame, the sidebar, the current page's items, the disc finder overlay and the
// close prompt. The builders keep nothing; what must outlive a frame (the scroll
// positions) lives in LauncherView beside the Launcher.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "tovel/launcher/launcher.h"
#include "tovel/launcher/notice.h"
#include "tovel/launcher/page_items.h"
#include "tovel/launcher/report.h"
#include "tovel/ui/element.h"
#include "tovel/ui/widgets.h"

namespace tovel {

struct LauncherView {
  Launcher* launcher = nullptr;
  ui::ScrollHandle page_scroll;
  ui::ScrollHandle finder_scroll;
};

using LauncherActionView = ui::widgets::ActionView<LauncherAction>;
// The focus rule and the mouse click of every control, read from the launcher now.
LauncherActionView action_view(Launcher& launcher);

ui::Element render_root(LauncherView& view, const ui::WindowOps& window);
ui::Element render_page_item(Launcher& launcher, PageItem item);

// The Settings page's items, and the value a numeric setting's bar gives at cell i.
ui::Element settings_page_item(Launcher& launcher, PageItem item);
SettingValue segment_value(const SettingDesc& desc, std::uint64_t i);
// The Database page's items (tags 16 to 26).
ui::Element database_item(Launcher& launcher, PageItem item);
// The field picture the Database writes (a 24-bit top-down BMP) as RGBA pixels; none
// for any other form or a header whose sizes do not match.
std::optional<ui::Image> field_bmp_image(std::span<const std::uint8_t> bmp);
// The Logs and help page's cards and the write-check page.
ui::Element help_page_item(Launcher& launcher, PageItem item);

// The Library page.
ui::Element library_build_area(Launcher& launcher);
ui::Element notice_bar(const Notice& notice);
ui::Element volume_card(Launcher& launcher, std::uint8_t volume);

// The overlays, above the page.
ui::Element disc_finder_overlay(LauncherView& view);
ui::Element close_prompt_view(Launcher& launcher);

// The progress card's figures from each volume's progress and whether it is one of the
// build's volumes. The fraction of the whole build, 0 to 1:
float build_fraction(const std::array<BuildProgress, 4>& progress, const std::array<bool, 4>& in_build);
// "21%  Saltwhirl: Reading the disc: 1.0 of 4.0 GB", or "...  Starting".
std::string build_status_line(const std::array<BuildProgress, 4>& progress, const std::array<bool, 4>& in_build);
// "Saltwhirl, Fernhold. One shared copy of the game holds all four parts."
std::string not_built_text(const Launcher& launcher);
// The finder's empty-list line: "Looked in: ~/Downloads, /media. In Desktop Mode, ...".
std::string looked_in_text(const FinderResult& result);

}  // namespace tovel
