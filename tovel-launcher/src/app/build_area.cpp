// The Library's build area: one status card for where the build stands (running,
// failed, waiting for a build, or ready to play), with the one or two actions that fit.
#include <fmt/format.h>

#include "tovel/launcher/root_view.h"
#include "view_parts.h"

namespace tovel {

using namespace app;
using Tag = LauncherAction::Tag;

namespace app {

// A rebuild counts only when other_disc is set. not_built_text names each NeedsRebuild volume, so
// the card can list one that would not have raised it alone.
bool waits_for_build(const VolumeState& s) {
  if (std::holds_alternative<volume_state::ReadyToBuild>(s)) return true;
  auto* n = std::get_if<volume_state::NeedsRebuild>(&s);
  return n && n->other_disc;
}

bool is_ready(const VolumeState& s) { return std::holds_alternative<volume_state::Ready>(s); }

bool usable_image(const Launcher& l, std::uint8_t v) {
  const DiscSlot& slot = l.discs().slot(v);
  return slot.path && slot.check.kind == SlotCheck::Kind::Good;
}

int ready_count(const Launcher& l) {
  int n = 0;
  for (std::uint8_t v = 0; v < 4; ++v) n += is_ready(l.discs().volume_state(v));
  return n;
}

}  // namespace app

namespace {

// Tells which volumes count in the progress figures. One that waits for Saltwhirl's disc is left
// out even with a good image; a built one counts even without its disc.
bool in_build(const Launcher& l, std::uint8_t v) {
  VolumeState s = l.discs().volume_state(v);
  if (std::holds_alternative<volume_state::WantsSaltwhirl>(s)) return false;
  return usable_image(l, v) || state_is_built(s);
}

float fraction(const BuildProgress& p) { return p.total == 0 ? 0.0f : float(p.done) / float(p.total); }

std::array<BuildProgress, 4> progress_of(const Launcher& l) {
  if (!l.build_job()) return {};
  return l.build_job()->snapshot().progress;
}

std::array<bool, 4> build_volumes(const Launcher& l) {
  std::array<bool, 4> out{};
  for (std::uint8_t v = 0; v < 4; ++v) out[v] = in_build(l, v);
  return out;
}

// Names the volume to show as being worked on: goes from the last volume down and takes the first
// in the build whose kind is not 255 and whose share is below 1. With volume 0 finished and volume
// 1 halfway, the line is volume 1's; when none qualifies it is "Starting".
std::string current_line(const std::array<BuildProgress, 4>& progress, const std::array<bool, 4>& in) {
  for (int v = 3; v >= 0; --v) {
    if (!in[std::size_t(v)]) continue;
    const BuildProgress& p = progress[std::size_t(v)];
    if (p.kind == 255) continue;
    float f = fraction(p);
    // These weights repeat those in overall and must change with them. A finished kind 2 gives 0.9
    // + 0.1 = 1 and is passed over; a finished kind 0 stops at 0.85 and is still shown.
    float done = p.kind == 1 ? 0.85f + 0.05f * f : p.kind == 2 ? 0.9f + 0.1f * f : 0.85f * f;
    if (done < 1.0f) return fmt::format("{}: {}", volume_title(std::uint8_t(v)), progress_text(p));
  }
  return "Starting";
}

float overall(const std::array<BuildProgress, 4>& progress, const std::array<bool, 4>& in) {
  float sum = 0;
  int n = 0;
  for (std::uint8_t v = 0; v < 4; ++v) {
    if (!in[v]) continue;
    // Counted before its kind is looked at, so a volume that adds nothing yet still holds the mean
    // down and the bar does not jump back when it begins.
    ++n;
    const BuildProgress& p = progress[v];
    float f = fraction(p);
    switch (p.kind) {
      case 0: sum += 0.85f * f; break;
      case 1: sum += 0.85f + 0.05f * f; break;
      case 2: sum += 0.9f + 0.1f * f; break;
      default: break;
    }
  }
  return n == 0 ? 0.0f : sum / float(n);
}

Element title(std::string s, float size = 17) { return ui::text(std::move(s)).text_size(size).semibold().text_color(pal::kText); }
Element dim_line(std::string s) { return ui::text(std::move(s)).text_size(13).text_color(pal::kTextDim); }

// The frame every card of the area shares: the strip on top, then the texts and buttons.
template <class Lit>
Element card(const LauncherActionView& view, std::initializer_list<LauncherAction> focus_actions, Lit lit,
             Element texts, Element buttons) {
  // The whole card's border shows the focus, so it lights when any of the actions handed in is the
  // highlighted one.
  bool focused = false;
  for (const LauncherAction& a : focus_actions) focused = focused || view.highlights(a);
  return ui::widgets::card_panel()
      .id("build-area")
      .column()
      .overflow_hidden()
      .border(2, focused ? pal::kFocus : pal::kLine)
      .child(volume_strip(lit))
      .child(ui::div()
                 .row()
                 .items(Align::Center)
                 .justify(Justify::SpaceBetween)
                 .gap(rem(1))
                 .padding(ui::Edges{px(9), rem(1.25), px(9), rem(1.25)})
                 .child(std::move(texts).column().flex_1().min_w(px(0)))
                 .child(std::move(buttons).row().flex_none().gap(rem(0.5))));
}

Element play_button(Launcher& l, const LauncherActionView& view, bool large) {
  const LauncherAction play = LauncherAction::plain(Tag::PlayAll);
  const bool enabled = !l.build_job() && !l.game_runs();
  auto b = ui::div()
               .id("play-all")
               .flex_none()
               .with(button_shape)
               .border(2, view.highlights(play) ? pal::kFocus : ui::kTransparent)
               .child(ui::text("Play"));
  // With all four parts ready the one button of the page grows.
  if (large) b.padding_xy(rem(2), rem(0.625)).text_size(19);
  // Returns before the cursor, hover and click handler are attached, so the dimmed button does not
  // react to the mouse.
  if (!enabled) return std::move(b).bg(pal::kDim).text_color(pal::kTextDim);
  // The handler keeps its own copy of view.act, because view is a local of library_build_area and
  // is gone by the time of a click.
  return std::move(b)
      .bg(pal::kAccent)
      .text_color(pal::kText)
      .cursor(ui::Cursor::Pointer)
      .hover(ui::widgets::hover_primary())
      .on_click([act = view.act, play](ui::EventContext& ctx, const ui::MouseEvent&) {
        act(play);
        ctx.request_redraw();
      });
}

}  // namespace

float build_fraction(const std::array<BuildProgress, 4>& progress, const std::array<bool, 4>& in_build) {
  return overall(progress, in_build);
}

std::string build_status_line(const std::array<BuildProgress, 4>& progress, const std::array<bool, 4>& in_build) {
  return fmt::format("{:.0f}%  {}", overall(progress, in_build) * 100.0f, current_line(progress, in_build));
}

std::string not_built_text(const Launcher& l) {
  std::string names;
  for (std::uint8_t v = 0; v < 4; ++v) {
    VolumeState s = l.discs().volume_state(v);
    if (!std::holds_alternative<volume_state::ReadyToBuild>(s) && !std::holds_alternative<volume_state::NeedsRebuild>(s))
      continue;
    if (!names.empty()) names += ", ";
    names += volume_title(v);
  }
  // library_build_area comes here only with a waiting volume, and both waiting states pass the
  // test above, so names is not empty then.
  return names + ". One shared copy of the game holds all four parts.";
}

// The order of the tests decides the card: a running build hides an earlier failure, a failure
// hides a waiting build, and a waiting build hides the play card.
Element library_build_area(Launcher& l) {
  const LauncherActionView view = action_view(l);
  auto ready = [&l](std::uint8_t v) { return is_ready(l.discs().volume_state(v)); };
  const bool idle = !l.build_job() && !l.game_runs();
  auto button = [&](Tag tag, const char* label, bool quiet, bool enabled) {
    return ui::widgets::launcher_button(view, LauncherAction::plain(tag), label, quiet, enabled);
  };

  if (l.build_job()) {
    // Read once, so that the bar and the percentage under it come from the same snapshot.
    const auto progress = progress_of(l);
    const auto volumes = build_volumes(l);
    const float f = build_fraction(progress, volumes);
    auto texts = ui::div().gap(rem(0.25))
                     .child(title(l.build_is_auto() ? "Updating the game data" : "Building the game from your discs"))
                     .child(ui::div().id("build-track").w(pct(100)).h(px(6)).radius(rem(0.25)).bg(pal::kDim)
                                .child(ui::div().id("build-bar").h(pct(100)).w(pct(f * 100)).radius(rem(0.25))
                                           .bg(pal::kAccent)))
                     .child(ui::text(build_status_line(progress, volumes)).text_size(12).text_color(pal::kTextDim));
    return card(view, {LauncherAction::plain(Tag::Cancel)}, [&l](std::uint8_t v) { return in_build(l, v); },
                std::move(texts), ui::div().child(button(Tag::Cancel, "Cancel", true, true)));
  }
  if (l.last_build()) {
    auto texts = ui::div().child(title("The build stopped")).child(dim_line(display_path(l.last_build()->failure)));
    return card(view, {LauncherAction::plain(Tag::TryAgain), LauncherAction::plain(Tag::FailedLogs)}, ready,
                std::move(texts),
                ui::div().child(button(Tag::FailedLogs, "Open log", true, true))
                    .child(button(Tag::TryAgain, "Try again", false, idle)));
  }
  bool waiting = false;
  for (std::uint8_t v = 0; v < 4; ++v) waiting = waiting || waits_for_build(l.discs().volume_state(v));
  // While a game runs no build can start, so this falls through to the play card, whose button is
  // then dimmed.
  if (waiting && !l.game_runs()) {
    auto texts = ui::div().child(title("Not built yet")).child(dim_line(not_built_text(l)));
    return card(view, {LauncherAction::plain(Tag::TryAgain)}, ready, std::move(texts),
                ui::div().child(button(Tag::TryAgain, "Build", false, idle)));
  }
  const int n = ready_count(l);
  // One ready part, or none, ends in the empty div at the bottom. Two or three give the smaller
  // title, and four the larger one with the grown button.
  if (n >= 2) {
    auto texts = ui::div().child(title("Play .murk//", n == 4 ? 26 : 20))
                     .child(dim_line("Pick a part in the game's own menu."));
    return card(view, {LauncherAction::plain(Tag::PlayAll)}, ready, std::move(texts),
                ui::div().child(play_button(l, view, n == 4)));
  }
  return ui::div();
}

}  // namespace tovel
