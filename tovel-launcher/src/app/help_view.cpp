// The Logs and help page's cards (the bug report, the repository's pages, the end of the
// newest log) and the write-check page that takes every page's place when the data
// folder cannot be written.
#include <fmt/format.h>

#include "tovel/launcher/root_view.h"
#include "view_parts.h"

#ifndef TOVEL_REPOSITORY_PAGE
// Used only when the build has not defined the macro itself. A value given by the build must be a
// string literal, because repository_path makes a string_view of it.
#define TOVEL_REPOSITORY_PAGE ""
#endif

namespace tovel {

using namespace app;
using Tag = LauncherAction::Tag;

namespace {

// "owner/name" of the repository's page, or a plain word when the build has none.
std::string repository_path() {
  std::string_view page = TOVEL_REPOSITORY_PAGE;
  // Drops the scheme and the three characters after it. Without this step the search for a slash
  // below would stop at the scheme's own slashes instead of the one that ends the host.
  if (auto scheme = page.find("://"); scheme != std::string_view::npos) page.remove_prefix(scheme + 3);
  auto slash = page.find('/');
  // With no slash there is no path to show, so a plain word is returned that still reads well
  // before " on RepoHost".
  if (page.empty() || slash == std::string_view::npos) return "The repository";
  // Keeps everything after the first slash: host/owner/name gives owner/name. The result is a
  // copy, so it does not depend on the view.
  return std::string(page.substr(slash + 1));
}

// Lays out the explanation, the data folder and the buttons. The path is first put in display form
// and then shortened in the middle, so both ends of a long path stay readable.
Element bug_report_card(Launcher& l) {
  const LauncherActionView view = action_view(l);
  auto buttons = ui::div().row().wrap().gap(rem(0.75));
  // Only the first entry names std::pair; it fixes the element type that the other braces convert
  // to, so an entry put before it must name the type instead. List order is button order.
  for (auto [tag, label] : {std::pair{Tag::Copy, "Copy bug report"}, {Tag::RepoHost, "Report on RepoHost"},
                            {Tag::OpenLogs, "Open logs folder"}, {Tag::OpenData, "Open data folder"}})
    buttons.child(ui::widgets::launcher_button(view, LauncherAction::plain(tag), label, false, true));
  return ui::widgets::card_panel()
      .id("bug-report")
      .column()
      .gap(rem(0.75))
      .padding(rem(1))
      .child(ui::text("A bug report holds the version, your system and graphics card, your discs' ids, the save "
                      "folder and the last lines of the newest log, with your home folder and user name taken out. "
                      "Nothing is sent by the program: you read it, then post it yourself.")
                 .text_size(15))
      .child(ui::text(fmt::format("Data folder: {}", shorten_middle(display_path(l.data_dir().string()))))
                 .id("data-folder").text_size(13).text_color(pal::kTextDim).ellipsis())
      .child(std::move(buttons));
}

// The text column may shrink and the buttons may not, so a narrow window wraps or squeezes the
// words before it touches the controls.
Element repository_card(Launcher& l) {
  const LauncherActionView view = action_view(l);
  auto buttons = ui::div().row().flex_none().gap(rem(0.5));
  for (auto [tag, label] : {std::pair{Tag::Repo, "Repository"}, {Tag::Releases, "Releases"}, {Tag::Issues, "Issues"}})
    buttons.child(ui::widgets::launcher_button(view, LauncherAction::plain(tag), label, true, true));
  return ui::widgets::card_panel()
      .id("repository")
      .row()
      .items(Align::Center)
      .justify(Justify::SpaceBetween)
      .gap(rem(1))
      .padding_xy(rem(1), rem(0.5))
      .child(ui::div().column().min_w(px(0)).flex_1()
                 .child(ui::text(repository_path() + " on RepoHost").text_size(15).semibold())
                 .child(ui::text("New versions are on the Releases page. At start the program asks RepoHost for the "
                                 "newest version number and nothing else (Settings turns it off); nothing is "
                                 "downloaded or sent.")
                            .text_size(13)
                            .text_color(pal::kTextDim)))
      .child(std::move(buttons));
}

// Takes the report facts once, so the heading and the lines come from the same reading. With no
// log lines the card is just its heading.
Element log_tail_card(Launcher& l) {
  const ReportFacts facts = l.report_facts();
  // Both values are handed to report::scrub for the log's name and for each line. Any further text
  // from the log shown here should take the same route, since the page can end up in a screenshot.
  const HomeAndUser hu = home_and_user();
  auto card = ui::widgets::card_panel()
                  .id("log-tail")
                  .column()
                  .padding(rem(1))
                  .gap(rem(0.25))
                  .child(ui::text(facts.log_name.empty() ? std::string("No log yet")
                                                         : fmt::format("The end of {}", report::scrub(facts.log_name, hu.home, hu.user)))
                             .semibold());
  for (const std::string& line : facts.log_lines)
    card.child(ui::text(report::scrub(line, hu.home, hu.user)).text_size(12).text_color(pal::kTextDim).ellipsis());
  return card;
}

Element write_check_page(Launcher& l) {
  // The message names the folder that holds the data folder, because that is where the program
  // sits: for games/data it names games. A bare relative name has an empty parent, and
  // display_path is then not called.
  const auto parent = l.data_dir().parent_path();
  return ui::widgets::card_panel()
      .id("write-check")
      .column()
      .padding(rem(1.5))
      .gap(rem(0.75))
      .max_w(px(640))
      .child(ui::text("tovel quodle cannot write beside itself").text_size(20).semibold())
      .child(ui::text(fmt::format("It keeps the game it builds, your saves, settings and logs in a folder next to the "
                                  "program, and {} cannot be written to ({}).",
                                  parent.empty() ? std::string() : display_path(parent.string()),
                                  l.data_dir_problem().value_or("")))
                 .text_size(15))
      .child(ui::text("Move the program to a folder you can write to, such as one in your home or Documents folder, "
                      "and start it again.")
                 .text_size(15));
}

}  // namespace

// Picks the card for a help item. render_page_item sends just these four tags here, so a new help
// item needs a case in both switches; with none in the other one it would be drawn by plain_item.
Element help_page_item(Launcher& l, PageItem item) {
  switch (item.tag) {
    case PageItem::BugReport: return bug_report_card(l);
    case PageItem::Repository: return repository_card(l);
    case PageItem::LogTail: return log_tail_card(l);
    case PageItem::WriteCheck: return write_check_page(l);
    // Keeps the function returning a valid, empty element for a tag that belongs to another page.
    default: return ui::div();
  }
}

}  // namespace tovel
