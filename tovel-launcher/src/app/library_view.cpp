// The Library page's items other than the build area: the notices, the disc header,
// the update offer and the four volume cards; and a plain fallback for the items of the
// pages this window does not draw in full yet.
#include <fmt/format.h>

#include "tovel/game/settings.h"
#include "tovel/launcher/root_view.h"
#include "tovel/ui/frame.h"
#include "view_parts.h"

namespace tovel {

using namespace app;
using Tag = LauncherAction::Tag;

namespace {

// The switch has no default, so a compiler can warn when a new kind is added without a colour. The
// return after it covers a value outside the listed kinds.
ui::Color notice_colour(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::Done: return pal::kDone;
    case NoticeKind::Info: return pal::kAccent;
    case NoticeKind::Failure: return pal::kFailure;
  }
  return pal::kAccent;
}

// Matches the badge's exact text, so a word reworded where volume_badge makes it must be changed
// here too, or it falls through to the accent colour. The volume number matters only for
// "Building", where it indexes the volume colours.
ui::Color badge_colour(const std::string& word, std::uint8_t v) {
  if (word == "Playing") return pal::kDone;
  if (word == "Building") return pal::kVolume[v];
  if (word == "No disc") return pal::kTextDim;
  if (word == "Disc moved" || word == "Needs Saltwhirl's disc too") return pal::kWarning;
  return pal::kAccent;
}

// Draws a solid dot and the word on a pale fill of the same colour, so one colour argument sets
// the whole look.
Element badge(const std::string& word, ui::Color colour) {
  ui::Color fill = colour;
  // Sixteen per cent opacity as a byte: 0.16 * 255 is 40.8, adding 0.5 gives 41.3, and the cast
  // cuts that to 41. The half is there to round, since the cast alone would give 40.
  fill.a = std::uint8_t(0.16f * 255 + 0.5f);
  return ui::div()
      .row()
      .items(Align::Center)
      .flex_none()
      .gap(rem(0.375))
      .padding_xy(rem(0.5), px(0))
      .radius(rem(0.25))
      .bg(fill)
      .child(ui::div().size(px(7), px(7)).flex_none().radius(px(3.5)).bg(colour))
      .child(ui::text(word).text_size(12).nowrap().text_color(pal::kText));
}

// In the Steam Deck's Game Mode the header has one button, "Find discs"; elsewhere it has "Scan a
// folder" and "Add discs". The last button sends the same AddDiscs action in both cases and only
// its label differs.
Element disc_header(Launcher& l) {
  const LauncherActionView view = action_view(l);
  const bool deck = steam_deck_game_mode();
  auto buttons = ui::div().row().flex_none().gap(rem(0.5));
  if (!deck)
    buttons.child(ui::widgets::launcher_button(view, LauncherAction::plain(Tag::FindDiscs), "Scan a folder", true, true));
  buttons.child(ui::widgets::launcher_button(view, LauncherAction::plain(Tag::AddDiscs), deck ? "Find discs" : "Add discs",
                                             false, true));
  return ui::div()
      .id("disc-header")
      .row()
      .items(Align::Center)
      .justify(Justify::SpaceBetween)
      .gap(rem(1))
      .child(ui::div().min_w(px(0)).flex_1().text_size(15).text_color(pal::kTextDim)
                 .child(ui::text("Drop your North American .murk disc images (.iso) here, or add them.")))
      .child(std::move(buttons));
}

Element update_notice(Launcher& l) {
  const LauncherActionView view = action_view(l);
  // Read once and tested before use, so building the card without an offer leaves the version
  // blank rather than reading an empty value.
  const auto offer = l.update_offer();
  return ui::widgets::card_panel()
      .id("update-notice")
      .row()
      .items(Align::Center)
      .justify(Justify::SpaceBetween)
      .gap(rem(1))
      .padding_xy(rem(1), rem(0.75))
      .border_color(pal::kAccent)
      .child(ui::div().column().min_w(px(0)).flex_1()
                 .child(ui::text(fmt::format("tovel quodle {} is out", offer ? offer->version : "")).text_size(15).semibold())
                 .child(ui::text(fmt::format("You have {}. Download it from its release page and put it in place of "
                                             "this program; tovel-quodle-data beside it, with your game and saves, "
                                             "stays as it is.",
                                             kProgramVersion))
                            .text_size(13)
                            .text_color(pal::kTextDim)))
      .child(ui::div().row().flex_none().gap(rem(0.5))
                 .child(ui::widgets::launcher_button(view, LauncherAction::plain(Tag::UpdateGet), "Get it", false, true))
                 .child(ui::widgets::launcher_button(view, LauncherAction::plain(Tag::UpdateSkip), "Skip this version",
                                                     true, true)));
}

// Has three outcomes: an empty element when the volume has no button, a dim button with no click
// handler when it is disabled, and a live one otherwise. The volume number counts from 0, while
// the id counts from 1.
Element card_button(Launcher& l, std::uint8_t v, bool focused) {
  auto button = volume_button(l, v);
  if (!button) return ui::div();
  // An empty label is volume_button's way of saying Play; any other label is shown as it stands
  // and gets the quieter look.
  const bool play = button->label.empty();
  auto b = ui::div()
               .id(fmt::format("row-{}", v + 1))
               .flex_none()
               .with(button_shape)
               .child(ui::text(play ? "Play" : button->label));
  // Returning here is what makes a disabled button inert, as the pointer cursor, hover and click
  // are added further down. The transparent border keeps it the same size as a live button.
  if (!button->enabled) return std::move(b).border(2, ui::kTransparent).bg(pal::kDim).text_color(pal::kTextDim);
  // Focus is tested first, so a focused Play button shows the focus colour; unfocused, Play has a
  // transparent border and other buttons a quiet one.
  b.border(2, focused ? pal::kFocus : play ? ui::kTransparent : pal::kQuietBorder)
      .text_color(pal::kText)
      .cursor(ui::Cursor::Pointer)
      .hover(play ? ui::widgets::hover_primary() : ui::widgets::hover_subtle())
      .on_click([launcher = &l, v](ui::EventContext& ctx, const ui::MouseEvent&) {
        // The number is turned back into a Volume only at the click. The handler keeps a pointer
        // and a copy of v, so the launcher must outlive the element.
        launcher->act(LauncherAction::volume(Volume::from_index(v)), false);
        ctx.request_redraw();
      });
  if (play) b.bg(pal::kAccent);
  return b;
}

// Items of the pages drawn elsewhere: a card naming the item, with its controls.
Element plain_item(Launcher& l, PageItem item) {
  const LauncherActionView view = action_view(l);
  auto buttons = ui::div().row().wrap().gap(rem(0.5));
  // The buttons come from the item's own action list, so an item without a drawing of its own can
  // still be operated. Their labels are the actions' debug text.
  for (const LauncherAction& a : item_actions(l, item))
    buttons.child(ui::widgets::launcher_button(view, a, a.debug_text(), true, true));
  // Tag and payload together make the id, so items of one kind stay distinct: payloads 0 and 1
  // under the same tag give ids ending in -0 and -1.
  return ui::widgets::card_panel()
      .id(fmt::format("item-{}-{}", int(item.tag), item.payload))
      .column()
      .gap(rem(0.5))
      .padding_xy(rem(1), rem(0.625))
      .child(ui::text(item.tag == PageItem::WriteCheck && l.data_dir_problem() ? *l.data_dir_problem()
                                                                                : "This part of the page is not drawn yet.")
                 .text_size(13)
                 .text_color(pal::kTextDim))
      .child(std::move(buttons));
}

}  // namespace

// Shared by the status notice, the running-game notice and the finder overlay. Without a detail
// the text stands alone beside the coloured bar; with one, both go in a column that may shrink to
// fit.
Element notice_bar(const Notice& notice) {
  return ui::widgets::card_panel()
      .id("notice")
      .row()
      .items(Align::Center)
      .gap(rem(0.75))
      .padding_xy(rem(1), rem(0.5))
      .child(ui::div().size(px(6), px(22)).flex_none().radius(rem(0.25)).bg(notice_colour(notice.kind)))
      .child(notice.detail.empty()
                 ? ui::text(notice.text).text_size(15)
                 : ui::div()
                       .column()
                       .gap(rem(0.25))
                       .min_w(px(0))
                       .child(ui::text(notice.text).text_size(15))
                       .child(ui::text(notice.detail).text_size(12).text_color(pal::kTextDim)));
}

// Gathers what the launcher knows about a volume before laying anything out, so picture, stripe,
// status and button agree. v must be a valid index from 0, as it picks the colour; the shown
// number is v + 1.
Element volume_card(Launcher& l, std::uint8_t v) {
  const LauncherActionView view = action_view(l);
  const VolumeState state = l.discs().volume_state(v);
  const bool building = volume_building(l, v);
  // Asks about the same action that the card's button sends, so the card's border and the button
  // light up together.
  const bool focused = view.highlights(LauncherAction::volume(Volume::from_index(v)));
  // A volume without a disc is faded to 0.45, unless it is being built. The fade goes on the
  // picture and the text column, not on the stripe or the button, which keep their own strength.
  const float opacity = std::holds_alternative<volume_state::NoDisc>(state) && !building ? 0.45f : 1.0f;
  // The stripe is 5 wide and solid only for a ready volume that is not being built; otherwise it
  // is 3 wide at 0.35, so a rebuild thins it again.
  const bool full_stripe = is_ready(state) && !building;
  const std::string word = volume_badge(l, v);

  auto status = ui::div().row().items(Align::Center).gap(rem(0.75)).min_w(px(0));
  // An empty word means no badge, and the detail text then starts at the left edge of the row.
  if (!word.empty()) status.child(badge(word, badge_colour(word, v)));
  status.child(ui::text(volume_detail(l, v)).min_w(px(0)).flex_1().text_size(12).text_color(pal::kTextDim).ellipsis());

  return ui::div()
      .id(fmt::format("vol-{}", v + 1))
      .row()
      .items(Align::Center)
      .h(px(86))
      .flex_none()
      .radius(rem(0.375))
      .overflow_hidden()
      .bg(pal::kCard)
      .border(2, focused ? pal::kFocus : pal::kLine)
      .child(ui::div().w(px(128)).h(pct(100)).flex_none().overflow_hidden().opacity(opacity)
                 .border_widths(0, 1, 0, 0).border_color(pal::kLine)
                 .child(ui::frame::volume_emblem(v)))
      .child(ui::div().w(px(full_stripe ? 5 : 3)).h(pct(100)).flex_none().bg(pal::kVolume[v])
                 .opacity(full_stripe ? 1.0f : 0.35f))
      .child(ui::div().flex_1().min_w(px(0)).padding_xy(rem(1.25), px(0)).column().opacity(opacity)
                 .child(ui::div().row().items(Align::End).gap(rem(0.75))
                            .child(ui::text(fmt::format("VOL. {}", v + 1)).text_size(12).semibold()
                                       .text_color(pal::kVolume[v]))
                            .child(ui::text(volume_title(v)).text_size(26).semibold()))
                 .child(std::move(status)))
      .child(ui::div().flex_none().row().justify(Justify::End).padding(ui::Edges{px(0), rem(1.25), px(0), rem(0.5)})
                 .child(card_button(l, v, focused)));
}

// The single point where a page's items become elements. Items with a drawing of their own
// elsewhere are passed on by group, and those functions switch on the tag again, so a new tag has
// to be known in both places.
Element render_page_item(Launcher& l, PageItem item) {
  switch (item.tag) {
    // Made up on the spot from the running text, with no detail given, so notice_bar draws it as a
    // single line.
    case PageItem::GameRunning: return notice_bar(Notice{game_running_text(l), NoticeKind::Done});
    case PageItem::BuildArea: return library_build_area(l);
    case PageItem::DiscHeader: return disc_header(l);
    case PageItem::UpdateNotice: return update_notice(l);
    // The notice may be gone by the time the item is drawn, so it is tested before being
    // dereferenced and an empty element takes its place.
    case PageItem::StatusNotice: return l.notice() ? notice_bar(*l.notice()) : ui::div();
    // The payload is the volume's index from 0 and is narrowed to a byte, so it must already be in
    // range: payload 2 draws the card marked "VOL. 3".
    case PageItem::VolumeCard: return volume_card(l, std::uint8_t(item.payload));
    case PageItem::SettingsIntro:
    case PageItem::GroupHeader:
    case PageItem::SettingRow:
    case PageItem::UpdateCheckRow:
    case PageItem::SaveFolderRow:
    case PageItem::SaveFolderQuestion: return settings_page_item(l, item);
    case PageItem::BugReport:
    case PageItem::Repository:
    case PageItem::LogTail:
    case PageItem::WriteCheck: return help_page_item(l, item);
    case PageItem::NothingBuilt:
    case PageItem::DbTabs:
    case PageItem::DbVolumes:
    case PageItem::DbWords:
    case PageItem::DbSearchRow:
    case PageItem::DbListSwitch:
    case PageItem::DbEntryHeading:
    case PageItem::DbEntrySection:
    case PageItem::DbHereLine:
    case PageItem::DbListRow:
    case PageItem::DbShowMore: return database_item(l, item);
    // A tag with no case above still gets a card with its controls instead of vanishing from the
    // page.
    default: return plain_item(l, item);
  }
}

}  // namespace tovel
