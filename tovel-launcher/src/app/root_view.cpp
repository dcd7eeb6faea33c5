// The window's one root element: the frame, the sidebar with the page entries, the
// current page's column, and the overlays stacked above them. It also takes the keys and
// the files dropped on the window.
#include <fmt/format.h>

#include "tovel/launcher/root_view.h"
#include "tovel/ui/frame.h"
#include "view_parts.h"

#ifndef TOVEL_REPOSITORY_PAGE
// A build can define this itself; the fallback lets repo_parts compile where nothing did.
#define TOVEL_REPOSITORY_PAGE ""
#endif

namespace tovel {

using namespace app;

namespace {

// Indexed by the numeric value of Page in nav_entry and page_column, so the order here must follow
// the enum's order.
constexpr const char* kPageNames[] = {"Library", "Database", "Settings", "Logs and help"};
// Runs parallel to kPageNames. The last id is page-Help although its shown name is longer, so an
// id can't be built from the name.
constexpr const char* kPageIds[] = {"page-Library", "page-Database", "page-Settings", "page-Help"};

// The repository's host, and its owner and name, from its fixed address.
struct RepoParts {
  // These two texts are what the sidebar link shows when repo_parts finds no address to split.
  std::string host = "repository";
  std::string path = "not named in this build";
};

// Splits without checking the address any further: scheme, host, then everything after the first
// slash. An address with host "example" followed by "/owner/name" gives host "example" and path
// "owner/name", with the inner slash kept.
RepoParts repo_parts() {
  std::string_view page = TOVEL_REPOSITORY_PAGE;
  RepoParts parts;
  // The 3 skips the separator itself. An address without a scheme passes through whole and is
  // split the same way.
  if (auto scheme = page.find("://"); scheme != std::string_view::npos) page.remove_prefix(scheme + 3);
  if (page.empty()) return parts;
  auto slash = page.find('/');
  // With no slash, substr(0, npos) takes the whole remaining text as the host.
  parts.host = std::string(page.substr(0, slash));
  // The missing slash needs its own case: npos + 1 wraps to 0, and substr(0) would repeat the host
  // as the path.
  parts.path = slash == std::string_view::npos ? std::string() : std::string(page.substr(slash + 1));
  return parts;
}

// Builds one sidebar entry. The 2-px border is there in both states and turns transparent without
// the highlight, so moving the focus doesn't shift the text.
Element nav_entry(Launcher& l, Page page) {
  const auto i = std::size_t(page);
  const bool current = l.current_page() == page;
  auto e = ui::div()
               .id(kPageIds[i])
               .padding_xy(rem(1), rem(0.5))
               .radius(rem(0.375))
               .cursor(ui::Cursor::Pointer)
               .border(2, l.page_entry_highlight(page) ? pal::kFocus : ui::kTransparent)
               .on_click([launcher = &l, page](ui::EventContext& ctx, const ui::MouseEvent&) {
                 launcher->set_page(page);
                 // focused() is read after set_page, so the focus handed back is the one the
                 // launcher holds once the page has changed. Swapping the two calls would pass on
                 // the old page's focus.
                 launcher->set_focus(launcher->focused(), false);
                 ctx.request_redraw();
               })
               .child(ui::text(kPageNames[i]).text_size(16));
  // The current page returns early with the accent fill and gets no hover; its click handler stays
  // attached.
  if (current) return std::move(e).bg(pal::kAccent).semibold();
  return std::move(e).hover(ui::widgets::hover_subtle());
}

// Stacks the title, the page entries, the optional pad hints, the repository link and the version
// from top to bottom. The builder is rebuilt on each render, so hints and highlights follow the
// launcher's state at that moment.
Element sidebar(Launcher& l) {
  auto side = ui::div()
                  .id("sidebar")
                  .column()
                  .w(px(210))
                  .h(pct(100))
                  .flex_none()
                  .gap(rem(0.5))
                  .padding(ui::Edges{rem(1.5), rem(1), px(0), rem(1)})
                  .bg(pal::kSidebar)
                  .border_widths(0, 1, 0, 0)
                  .border_color(pal::kLine)
                  .child(ui::div().column().margin(ui::Edges{px(0), px(0), rem(1.5), px(0)})
                             .child(ui::text("tovel quodle").text_size(26).semibold())
                             .child(ui::text("a native port of the .murk games").text_size(12)
                                        .text_color(pal::kTextDim)));
  for (Page p : {Page::Library, Page::Database, Page::Settings, Page::Help}) side.child(nav_entry(l, p));
  // This empty child takes the spare height and so pushes the hints, the link and the version to
  // the bottom edge.
  side.child(ui::div().flex_1());
  if (l.pad_hints_shown()) {
    auto hints = ui::div().id("pad-hints").column().padding_xy(rem(0.75), px(0))
                     .margin(ui::Edges{px(0), px(0), rem(0.5), px(0)}).text_size(12).text_color(pal::kTextDim)
                     .child(ui::text("A  choose"))
                     .child(ui::text("B  back"));
    // Left and right change values on the Settings page, so the hint is added there and left out
    // on the other pages.
    if (l.current_page() == Page::Settings) hints.child(ui::text("Left / Right  change"));
    hints.child(ui::text("L1 / R1  pages"));
    side.child(std::move(hints));
  }
  const RepoParts repo = repo_parts();
  side.child(ui::div()
                 .id("repo-link")
                 .column()
                 .padding_xy(rem(0.75), rem(0.375))
                 .margin(ui::Edges{px(0), px(0), rem(0.25), px(0)})
                 .radius(rem(0.375))
                 .cursor(ui::Cursor::Pointer)
                 .hover(ui::widgets::hover_subtle())
                 .border(2, l.repo_link_highlight() ? pal::kFocus : ui::kTransparent)
                 .on_click([launcher = &l](ui::EventContext& ctx, const ui::MouseEvent&) {
                   // The click leaves the opening to the launcher, so this view never handles the
                   // address beyond the two texts it shows.
                   launcher->open_repository_clicked();
                   ctx.request_redraw();
                 })
                 .child(ui::text(repo.host).text_size(13).semibold())
                 .child(ui::text(repo.path).text_size(12).text_color(pal::kTextDim)));
  side.child(ui::text(fmt::format("version {}", kProgramVersion)).text_size(11).text_color(pal::kTextDim));
  return side;
}

// Builds the scrolling column. The scroll position lives in view.page_scroll, outside the
// elements, because the elements are made anew on each render and could not keep it.
Element page_column(LauncherView& view) {
  Launcher& l = *view.launcher;
  // A scroll the launcher asked for is applied before the column is built with the same scroll
  // handle.
  if (auto row = l.take_page_scroll()) view.page_scroll.scroll_to_child(*row);
  // Used as an index into kPageNames below, where a value of 4 or more falls back to the first
  // name instead of reading past the array.
  const auto page = std::size_t(l.current_page());
  auto column = ui::div()
                    .id("page")
                    .column()
                    .flex_1()
                    .min_w(px(0))
                    .gap(px(l.current_page() == Page::Settings ? 6 : 12))
                    .padding(ui::Edges{px(0), rem(1.5), rem(1.5), rem(1.5)})
                    .track_scroll(view.page_scroll)
                    .child(ui::div().id("page-heading").column().flex_none().gap(rem(0.25))
                               .padding(ui::Edges{rem(1.25), px(0), rem(0.75), px(0)})
                               .child(ui::text(kPageNames[page < 4 ? page : 0]).text_size(30).semibold()));
  // flex_none keeps an item at its full height, so a long list overflows and scrolls instead of
  // being squeezed. The heading is already the first child, which puts the first item at child
  // position 1.
  for (PageItem item : page_items(l)) column.child(render_page_item(l, item).flex_none());
  return column;
}

// Copies the toolkit's key event into the launcher's own type. The values are matched by position
// and several are flags, so a reordered field in NavKeyEvent could compile and still swap
// modifiers.
NavKeyEvent nav_event(const ui::KeyEvent& k) {
  return NavKeyEvent{k.key, k.text, k.repeat, k.modifiers.control, k.modifiers.alt, k.modifiers.shift,
                     k.modifiers.platform, k.modifiers.function};
}

}  // namespace

// Gives widgets what they need to draw and run an action without knowing Launcher. The first three
// fields are a snapshot of this moment, while act keeps a pointer to the launcher, which must
// outlive the view.
LauncherActionView action_view(Launcher& l) {
  LauncherActionView v;
  v.focus_shown = l.focus_shown();
  v.finder_open = l.finder().has_value();
  v.focused = l.focused();
  v.debug_text = [](const LauncherAction& a) { return a.debug_text(); };
  v.act = [launcher = &l](const LauncherAction& a) { launcher->act(a, false); };
  return v;
}

// Builds the whole tree from the launcher's current state. Handlers below capture a pointer to the
// launcher, not to this function's locals, since they run after it has returned.
Element render_root(LauncherView& view, const ui::WindowOps& window) {
  Launcher& l = *view.launcher;
  // The window draws its own title bar just when it decorates itself and isn't fullscreen;
  // otherwise neither the bar nor the outline below is added.
  const bool own_frame = window.client_decorated() && !window.is_fullscreen();
  auto root = ui::div()
                  .id("root")
                  .size(pct(100), pct(100))
                  .column()
                  .text_color(pal::kText)
                  .bg(pal::kWindow)
                  .on_key_down([launcher = &l](ui::EventContext& ctx, const ui::KeyEvent& k) {
                    launcher->on_key_down(nav_event(k));
                    ctx.request_redraw();
                  })
                  .on_drop([launcher = &l](ui::EventContext& ctx, std::span<const std::string> paths) {
                    // The paths arrive as a span of strings and are copied into a vector of their
                    // own for the launcher.
                    launcher->add_discs(std::vector<std::filesystem::path>(paths.begin(), paths.end()));
                    ctx.request_redraw();
                  });
  // A maximized window drops the outline but keeps the title bar.
  if (own_frame && !window.is_maximized()) root.border(1, pal::kQuietBorder);
  if (own_frame) {
    ui::frame::TitleBarActions actions;
    actions.minimize = [](ui::EventContext& ctx) { ctx.window()->minimize(); };
    actions.toggle_maximize = [](ui::EventContext& ctx) {
      ctx.window()->toggle_maximize();
      ctx.request_redraw();
    };
    // The window's close handler asks the launcher, as a close from the window system does.
    actions.close = [](ui::EventContext& ctx) {
      ctx.window()->close();
      ctx.request_redraw();
    };
    // Added before the main row, because the root is a column and its children stand in the order
    // they are added.
    root.child(ui::frame::title_bar(window.is_maximized(), std::move(actions)));
  }
  // min_h(0) lets the row become shorter than its content; without it a long page could stretch
  // the row past the window instead of scrolling inside it.
  root.child(ui::div().id("main").row().flex_1().min_h(px(0)).child(sidebar(l)).child(page_column(view)));
  if (l.finder()) root.child(disc_finder_overlay(view));
  // Added last, after the disc finder, so the close question comes later in the tree when both are
  // open.
  if (l.close_prompt() != ClosePrompt::Hidden) root.child(close_prompt_view(l));
  return root;
}

}  // namespace tovel
