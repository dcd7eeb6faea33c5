// The disc finder's overlay: what the search found, one row each, with the folders it
// looked in when it found nothing; and the close prompt, the last layer of the window.
#include <cstdlib>

#include <fmt/format.h>

#include "tovel/data/utf8.h"
#include "tovel/launcher/root_view.h"
#include "view_parts.h"

namespace tovel {

using namespace app;
using Tag = LauncherAction::Tag;

namespace {

// Covers the whole parent and centres the panel on both axes. The panel is taken by value and
// moved in, so a caller must finish building it first; the id each caller adds afterwards lands on
// the backdrop, not on the panel.
Element backdrop(Element panel) {
  return ui::div()
      .absolute()
      .inset(px(0), px(0), px(0), px(0))
      .size(pct(100), pct(100))
      .column()
      .items(Align::Center)
      .justify(Justify::Center)
      .bg(pal::kBackdrop)
      .child(std::move(panel));
}

// Builds one clickable row. The index serves three ends: the row's id, the test for the selection
// and the argument of the click, so it must be the disc's place in the finder's found list.
Element found_row(Launcher& l, std::size_t index, const FoundDisc& disc) {
  const auto v = disc.identity.volume.index();
  // The border is 2 wide whether or not the row is selected, and only its colour changes, so
  // moving the selection does not shift the layout.
  const bool selected = l.finder() && l.finder()->selected == index;
  return ui::div()
      .id(fmt::format("found-{}", index))
      .row()
      .items(Align::Center)
      .flex_none()
      .gap(rem(0.75))
      .padding_xy(rem(0.75), rem(0.375))
      .radius(rem(0.375))
      .border(2, selected ? pal::kFocus : ui::kTransparent)
      .cursor(ui::Cursor::Pointer)
      .hover(ui::widgets::hover_subtle())
      .on_click([launcher = &l, index](ui::EventContext& ctx, const ui::MouseEvent&) {
        // This runs after found_row has returned, so the handler holds a launcher pointer and a
        // copy of the index, not the disc reference. The redraw is needed because the "Added"
        // label is worked out only while the row is being built.
        launcher->pointer_clicked();
        launcher->add_found_disc(index);
        ctx.request_redraw();
      })
      .child(ui::div().size(px(4), px(28)).flex_none().bg(pal::kVolume[v]))
      .child(ui::text(volume_title(v)).w(px(130)).flex_none().text_size(16).semibold())
      .child(ui::text(display_path(disc.path.string())).flex_1().min_w(px(0)).text_color(pal::kTextDim).ellipsis())
      .child(ui::text(l.found_disc_added(disc) ? "Added" : "A to add").flex_none().text_size(13)
                 .text_color(pal::kTextDim));
}

}  // namespace

// Joins the folders with a comma before each one but the first: two folders A and B give "Looked
// in: A, B." The overlay calls this only when the search found no disc.
std::string looked_in_text(const FinderResult& result) {
  std::string folders;
  for (const auto& f : result.looked_in) {
    if (!folders.empty()) folders += ", ";
    folders += display_path(f.string());
  }
  return fmt::format("Looked in: {}. In Desktop Mode, copy your .iso files to Downloads or an SD card, then come back.",
                     folders);
}

// Needs a finder result to exist, since the result is dereferenced without a test; call it only
// while the finder is open.
Element disc_finder_overlay(LauncherView& view) {
  Launcher& l = *view.launcher;
  const FinderResult& result = *l.finder();
  // The row number is used as a child position, so the list must hold exactly one child per disc,
  // in found order. A heading put in front of the rows would make each scroll land one row early.
  if (auto row = l.take_finder_scroll()) view.finder_scroll.scroll_to_child(*row);
  // Growing with a minimum height of zero lets the list shrink and scroll inside the panel, which
  // keeps the title and the Close button in view. The scroll state lives in the view, so it
  // outlasts this element.
  auto list = ui::div().id("found-list").column().flex_1().min_h(px(0)).gap(rem(0.25)).track_scroll(view.finder_scroll);
  for (std::size_t i = 0; i < result.found.size(); ++i) list.child(found_row(l, i, result.found[i]));
  if (result.found.empty())
    list.child(ui::div().id("found-none").column().gap(rem(0.5)).text_size(14)
                   .child(ui::text("No .murk disc images were found."))
                   .child(ui::text(looked_in_text(result)).text_color(pal::kTextDim)));

  auto panel = ui::widgets::card_panel()
                   .id("finder")
                   .column()
                   .w(pct(82))
                   .max_w(px(920))
                   .h(pct(80))
                   .gap(rem(0.75))
                   .padding(rem(1.25))
                   .child(ui::text("Find discs").text_size(22).semibold())
                   .child(ui::text("The .murk discs beside tovel quodle, in Downloads, Games, your home folder and on "
                                   "SD cards and USB drives.")
                              .text_size(13)
                              .text_color(pal::kTextDim))
                   .child(std::move(list));
  // Children appear in the order they are added, so the notice has to go in here to sit between
  // the list and the footer.
  if (l.notice()) panel.child(notice_bar(*l.notice()));
  panel.child(ui::div()
                  .row()
                  .items(Align::Center)
                  .justify(Justify::SpaceBetween)
                  .gap(rem(0.75))
                  .child(ui::text("A  add     B  close").text_size(12).text_color(pal::kTextDim))
                  .child(ui::div()
                             .id("found-close")
                             .flex_none()
                             .with(button_shape)
                             .border(2, ui::kTransparent)
                             .bg(pal::kAccent)
                             .text_color(pal::kText)
                             .cursor(ui::Cursor::Pointer)
                             .hover(ui::widgets::hover_primary())
                             .on_click([launcher = &l](ui::EventContext& ctx, const ui::MouseEvent&) {
                               launcher->pointer_clicked();
                               launcher->close_finder();
                               ctx.request_redraw();
                             })
                             .child(ui::text("Close"))));
  return backdrop(std::move(panel)).id("finder-backdrop");
}

// Draws both stages of closing. While the prompt is asking there are two buttons; in any other
// state the text says the build is being stopped and the button row stays empty, so the choice
// cannot be made twice.
Element close_prompt_view(Launcher& l) {
  const LauncherActionView view = action_view(l);
  const bool asking = l.close_prompt() == ClosePrompt::Asking;
  auto buttons = ui::div().row().gap(rem(0.5));
  if (asking) {
    buttons.child(ui::widgets::launcher_button(view, LauncherAction::plain(Tag::KeepBuilding), "Keep building", false, true));
    buttons.child(ui::widgets::launcher_button(view, LauncherAction::plain(Tag::StopAndClose),
                                               "Cancel the build and close", true, true));
  }
  auto panel = ui::widgets::card_panel()
                   .id("close-prompt")
                   .column()
                   .max_w(px(560))
                   .padding(rem(1.25))
                   .gap(rem(1))
                   .child(ui::text("Close tovel quodle?").text_size(18).semibold())
                   .child(ui::text(asking ? "A build is running. Close now and it is cancelled; the game stays as it "
                                            "was before the build."
                                          : "Stopping the build, then closing...")
                              .text_size(14))
                   .child(std::move(buttons));
  return backdrop(std::move(panel)).id("close-backdrop");
}

}  // namespace tovel
