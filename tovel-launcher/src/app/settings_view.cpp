// The Settings page's items: the intro, the group headers with their resets, one row per
// game setting (a switch, a stepper, segments or a value bar), the save-folder row and
// its question, and the update-check row. Everything is read afresh from the launcher.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "tovel/data/datadir.h"
#include "tovel/game/settings.h"
#include "tovel/launcher/root_view.h"
#include "view_parts.h"

namespace tovel {

using namespace app;
using Tag = LauncherAction::Tag;

namespace app {

// Tries the step while drawing: the value a click would give is worked out here and stored in the
// click handler. The arrow holds no limits of its own; d.step decides where the values end.
Element stepper_arrow(Launcher& l, std::size_t index, const SettingDesc& d, SettingValue value, bool forward,
                      bool locked) {
  const SettingValue next = d.step(value, forward);
  // A step that returns the same value means there is nothing further that way. A locked row makes
  // both arrows dead whatever the value is.
  const bool live = !locked && !(next == value);
  auto arrow = ui::div().id(fmt::format("step-{}-{}", setting_id_name(d.id), forward ? "next" : "previous"))
                   .w(px(30)).h(pct(100)).row().items(Align::Center).justify(Justify::Center).text_size(16)
                   .text_color(live ? pal::kText : pal::kTextDim)
                   .child(ui::text(forward ? ">" : "<"));
  if (live)
    arrow.cursor(ui::Cursor::Pointer).hover(ui::widgets::hover_subtle())
        .on_click([launcher = &l, index, next](ui::EventContext& ctx, const ui::MouseEvent&) {
          // Sends the finished value, not a direction, so the click sets exactly what this render
          // computed.
          launcher->pick_setting_value(index, next);
          ctx.request_redraw();
        });
  return arrow;
}

}  // namespace app

namespace {

// Indexed by the group's byte in group_header, so the order must match the bytes
// SettingsGroup::from_byte accepts.
constexpr const char* kGroupTitles[] = {"Display", "Sound", "Controls", "Gameplay", "Saves", "Updates"};
// In pixels. The knob's left edge can travel kTrackWidth - kKnob = 184 px, which value_bar uses to
// place it.
constexpr float kTrackWidth = 200, kKnob = 16;

// Builds the compact buttons used in headers and in the save-folder row. The element id is the
// action's debug text, so two buttons on screen at once need different actions to have different
// ids.
Element small_button(Launcher& l, const LauncherAction& action, std::string label, bool quiet, bool enabled) {
  // A disabled button never shows the focus border, even if the launcher's focus rests on its
  // action.
  const bool focus = enabled && l.focus_highlight(action);
  auto b = ui::div().id(action.debug_text()).padding_xy(rem(0.75), rem(0.125)).radius(rem(0.375)).text_size(13)
               .semibold().items(Align::Center).flex_none().child(ui::text(std::move(label)).nowrap());
  // Returns before a click handler is attached, so a disabled button can't act. The transparent
  // border keeps its size equal to that of an enabled one.
  if (!enabled) return std::move(b).border(2, ui::kTransparent).bg(pal::kDim).text_color(pal::kTextDim);
  // The focus colour wins over the quiet outline; a filled button without focus has a transparent
  // border of the same width.
  b.border(2, focus ? pal::kFocus : quiet ? pal::kQuietBorder : ui::kTransparent)
      .text_color(pal::kText)
      .cursor(ui::Cursor::Pointer)
      .on_click([launcher = &l, action](ui::EventContext& ctx, const ui::MouseEvent&) {
        // The action was captured by value, because the reference passed in may be gone by the
        // time of the click.
        launcher->act(action, false);
        ctx.request_redraw();
      });
  if (quiet) b.hover(ui::widgets::hover_subtle());
  else b.bg(pal::kAccent).hover(ui::widgets::hover_primary());
  return b;
}

// Lays out the shared row: label and help on the left, control on the right. The row has no click
// of its own; the control handles the mouse, and the action serves here to find the focus
// highlight.
Element settings_row(Launcher& l, std::optional<LauncherAction> action, std::string_view label, std::string help,
                     Element control, std::string id) {
  // The test for a present action comes first, so a row without one, such as the save folder's, is
  // never dereferenced and never highlighted.
  const bool focus = action && l.focus_highlight(*action);
  return ui::widgets::card_panel()
      .id(std::move(id))
      .row()
      .items(Align::Center)
      .justify(Justify::SpaceBetween)
      .gap(rem(1.5))
      .padding_xy(rem(1), rem(0.625))
      .border(2, focus ? pal::kFocus : ui::kTransparent)
      .child(ui::div().column().flex_1().min_w(px(0)).gap(rem(0.125))
                 .child(ui::text(std::string(label)).text_size(15))
                 .child(ui::text(std::move(help)).text_size(13).text_color(pal::kTextDim)))
      .child(ui::div().flex_none().child(std::move(control)));
}

// The knob is moved by justifying it to the start or end of the track, so no position is computed.
// The on argument affects the drawing alone; the click asks the launcher to switch the setting.
Element toggle_switch(Launcher& l, const LauncherAction& action, bool on, bool enabled) {
  auto track = ui::div()
                   .id("switch-" + action.debug_text())
                   .size(px(44), px(24))
                   .flex_none()
                   .row()
                   .items(Align::Center)
                   .justify(on ? Justify::End : Justify::Start)
                   .padding(ui::Edges{px(0), px(3), px(0), px(3)})
                   .radius(px(12))
                   .border(1, on ? pal::kAccent : pal::kQuietBorder)
                   .bg(on ? pal::kAccent : pal::kDim)
                   .child(ui::div().size(px(kKnob), px(kKnob)).flex_none().radius(px(8))
                              .bg(on ? pal::kText : pal::kTextDim));
  if (enabled)
    track.cursor(ui::Cursor::Pointer).on_click([launcher = &l, action](ui::EventContext& ctx, const ui::MouseEvent&) {
      // The focus moves to this setting before the change, so keys or a pad pressed next continue
      // from the row just clicked.
      launcher->set_focus(action, false);
      launcher->change_setting(action, SettingChangeKind::Switch);
      ctx.request_redraw();
    });
  // The text has a fixed width, so changing between On and Off doesn't move the track sideways.
  return ui::div().row().items(Align::Center).gap(rem(0.75)).opacity(enabled ? 1.0f : 0.5f)
      .child(std::move(track))
      .child(ui::text(on ? "On" : "Off").w(px(28)).text_size(14).text_color(pal::kTextDim));
}

// Pressing on a cell, or moving over it with the button held, picks its value: a drag
// along the bar sweeps the value.
Element slider_cell(Launcher& l, std::size_t index, SettingValue value) {
  // Shared by the press and the move handlers, each holding its own copy. The value was fixed when
  // the cell was built, so the pointer's position within the cell doesn't matter.
  auto pick = [launcher = &l, index, value](ui::EventContext& ctx, const ui::MouseEvent&) {
    launcher->pick_setting_value(index, value);
    ctx.request_redraw();
  };
  return ui::div().flex_1().h(pct(100)).on_mouse_down(pick)
      .on_mouse_move([pick](ui::EventContext& ctx, const ui::MouseEvent& ev) {
        // Moves without the button, or with another one held, must not pick; otherwise just
        // crossing the bar would change the setting.
        if (ev.held && ev.button == ui::MouseButton::Left) pick(ctx, ev);
      });
}

// Draws the track, the filled part and the knob at absolute positions, then lays a row of
// invisible cells over them to catch the mouse. The knob itself has no handler.
Element value_bar(Launcher& l, std::size_t index, const SettingDesc& d, SettingValue value, bool locked) {
  const auto slider = d.slider(value);
  // Without a slider position the count is 0: the knob rests at the left and no cells are added.
  const std::uint64_t count = slider ? slider->positions : 0;
  // Counts 0 and 1 are handled first, because count - 1 would wrap or be a zero divisor. With 5
  // positions, index 2 gives 2 / 4 * 184 = 92 px, and the fill ends 8 px further on, at the knob's
  // centre.
  const float x = count < 2 ? 0.0f : float(double(slider->index) / double(count - 1) * (kTrackWidth - kKnob));
  auto track = ui::div()
                   .id(fmt::format("bar-{}", setting_id_name(d.id)))
                   .size(px(kTrackWidth), px(24))
                   .flex_none()
                   .child(ui::div().absolute().inset(px(10), {}, {}, px(0)).size(px(kTrackWidth), px(4))
                              .radius(px(2)).bg(pal::kDim))
                   .child(ui::div().absolute().inset(px(10), {}, {}, px(0)).size(px(x + 8), px(4)).radius(px(2))
                              .bg(pal::kAccent))
                   .child(ui::div().absolute().inset(px(4), {}, {}, px(x)).size(px(kKnob), px(kKnob)).radius(px(8))
                              .bg(pal::kText));
  // A locked bar gets no cells and so takes no clicks or drags.
  if (!locked && count > 0) {
    auto cells = ui::div().absolute().inset(px(0), px(0), px(0), px(0)).row();
    // The cells share the width equally: with 5 positions each is 40 px, so cell 2 spans 80 to 120
    // and the knob's centre for it is at 100. The 4096 limit bounds how many elements one bar can
    // create per render.
    for (std::uint64_t i = 0; i < count && i < 4096; ++i) cells.child(slider_cell(l, index, segment_value(d, i)));
    track.cursor(ui::Cursor::Pointer).child(std::move(cells));
  }
  return ui::div().row().items(Align::Center).gap(rem(0.75)).opacity(locked ? 0.5f : 1.0f)
      .child(std::move(track))
      .child(ui::div().w(px(52)).flex_none().row().justify(Justify::End)
                 .child(ui::text(d.display_text(value)).text_size(14).nowrap()));
}

// Both arrows receive the same value and each works out its own neighbour. The middle has a fixed
// width, so a longer or shorter text doesn't move the arrows under the pointer.
Element stepper(Launcher& l, std::size_t index, const SettingDesc& d, SettingValue value, bool locked) {
  return ui::div().row().items(Align::Center).h(px(30)).radius(rem(0.375)).border(1, pal::kQuietBorder)
      .overflow_hidden().opacity(locked ? 0.5f : 1.0f)
      .child(stepper_arrow(l, index, d, value, false, locked))
      .child(ui::div().w(px(124)).h(pct(100)).row().items(Align::Center).justify(Justify::Center)
                 .border_widths(0, 1, 0, 1).border_color(pal::kLine)
                 .child(ui::text(d.display_text(value)).text_size(14).nowrap()))
      .child(stepper_arrow(l, index, d, value, true, locked));
}

// Shows all the choices side by side with one lit. The table's order is the order on screen, and a
// segment's id carries its position in that order.
Element segments(Launcher& l, std::size_t index, const SettingDesc& d, SettingValue value, bool locked) {
  // If the value equals none of the choices, this 0 stands and the first segment is lit.
  std::size_t selected = 0;
  for (std::size_t i = 0; i < d.kind.choices.size(); ++i)
    if (d.kind.choices[i].value == value) {
      // Stopping at the first match means that just one segment lights up even if two choices held
      // equal values.
      selected = i;
      break;
    }
  auto row = ui::div().row().items(Align::Center).gap(px(2)).padding(px(2)).radius(rem(0.375)).bg(pal::kDim)
                 .opacity(locked ? 0.5f : 1.0f);
  for (std::size_t i = 0; i < d.kind.choices.size(); ++i) {
    const Choice& c = d.kind.choices[i];
    const bool on = i == selected;
    auto seg = ui::div().id(fmt::format("{}-{}", setting_id_name(d.id), i)).padding_xy(rem(0.75), rem(0.25))
                   .radius(rem(0.25)).border(1, ui::kTransparent).text_size(14).nowrap()
                   .child(ui::text(std::string(c.label)).nowrap());
    if (on) seg.bg(pal::kAccent).text_color(pal::kText).semibold();
    else seg.text_color(pal::kTextDim);
    // When locked, segments are drawn without clicks. When not, the lit one is clickable too and
    // merely lacks the hover.
    if (!locked) {
      if (!on) seg.hover(ui::widgets::hover_subtle());
      seg.cursor(ui::Cursor::Pointer)
          .on_click([launcher = &l, index, v = c.value](ui::EventContext& ctx, const ui::MouseEvent&) {
            // The choice's value was copied into the handler as v, so it doesn't depend on the
            // loop's reference c.
            launcher->pick_setting_value(index, v);
            ctx.request_redraw();
          });
    }
    row.child(std::move(seg));
  }
  return row;
}

// Picks the control for one entry of the settings table. The same index addresses the table, the
// stored value and pick_setting_value, so all three must keep one order.
Element setting_row(Launcher& l, std::size_t index) {
  // An index past the table yields an empty element, which guards the lookup on the next line.
  if (index >= kSettingCount) return ui::div();
  const SettingDesc& d = setting_table()[index];
  const SettingValue value = l.game_settings().get(index);
  // A running game locks the row: the control is still drawn with its value but faded and without
  // handlers.
  const bool locked = l.game_runs();
  Element control;
  using K = SettingKind::Tag;
  // Each kind must assign control. A kind added without a case here would leave the default-made
  // Element in the row.
  switch (d.kind.tag) {
    case K::IntRange:
    case K::FloatRange:
    case K::VolumeLevel: control = value_bar(l, index, d, value, locked); break;
    case K::Toggle:
      // A toggle's value may be stored as a bool or as a number; for a number, anything but 0.0
      // counts as on.
      control = toggle_switch(l, LauncherAction::setting(d.id), 
                             value.tag() == SettingValue::Tag::Bool ? value.as_bool() : value.as_float() != 0.0,
                             !locked);
      break;
    case K::Choice:
      // These two keys get arrows showing one value at a time; the other choice settings lay out
      // all their choices.
      control = d.key == "fps_cap" || d.key == "disc_speed" ? stepper(l, index, d, value, locked)
                                                            : segments(l, index, d, value, locked);
      break;
  }
  return settings_row(l, LauncherAction::setting(d.id), d.label, std::string(d.help), std::move(control),
                      fmt::format("setting-{}", d.key));
}

Element intro(Launcher& l) {
  return ui::text(l.game_runs() ? "The game is running: its settings can change once it closes (it keeps its own "
                                  "copy until then). Saves and Updates can change now."
                                : "Kept for all four parts in settings.toml; each part's Option menu changes the same "
                                  "values. With a pad or the keys, left and right change a value and A switches it.")
      .id("settings-intro").text_size(14).text_color(pal::kTextDim);
}

// Draws a group's title with, on the right, a reset button, the question that confirms it, or
// nothing. Asking replaces the button in place, so the page's rows below keep their order.
Element group_header(Launcher& l, std::uint8_t g) {
  auto group = SettingsGroup::from_byte(g);
  // Checks the byte before g is used to index kGroupTitles further down.
  if (!group) return ui::div();
  Element control = ui::div();
  // Both sides are optionals, but group is known to be set here, so having no pending reset never
  // matches.
  if (l.pending_reset() == group) {
    control = ui::div().row().items(Align::Center).gap(rem(0.5))
                  .child(ui::text(fmt::format("Reset {} to its defaults?", kGroupTitles[g])).text_size(14))
                  .child(small_button(l, LauncherAction::confirm_reset(*group), "Reset", false, true))
                  .child(small_button(l, LauncherAction::plain(Tag::CancelReset), "Cancel", true, true));
  } else if (group->is_game()) {
    // The button is live just while no game runs and something on the group's page differs from
    // its untouched state.
    control = small_button(l, LauncherAction::reset(*group), "Reset to defaults", true,
                           !l.game_runs() && !l.game_settings().page_untouched(group->page()));
  } else if (*group == SettingsGroup::updates()) {
    const auto& s = l.launcher_settings();
    // Live when the check is switched off or a version is being skipped. With the check on and no
    // skipped version there is nothing to reset. A running game doesn't matter here.
    control = small_button(l, LauncherAction::reset(*group), "Reset to defaults", true,
                           !s.check_for_updates || s.skip_version.has_value());
  }
  return ui::div()
      .id(fmt::format("group-{}", kGroupTitles[g]))
      .row()
      .items(Align::End)
      .justify(Justify::SpaceBetween)
      .min_h(px(34))
      .margin(ui::Edges{rem(1.25), px(0), px(0), px(0)})
      .padding(ui::Edges{px(0), rem(0.25), px(0), rem(0.25)})
      .child(ui::text(kGroupTitles[g]).text_size(13).semibold().text_color(pal::kTextDim))
      .child(std::move(control));
}

// One action serves both the row's highlight and the switch, so focus and click stay on the same
// entry. The switch is passed as enabled at all times, since a running game doesn't lock it.
Element update_check_row(Launcher& l) {
  const auto action = LauncherAction::plain(Tag::UpdateCheck);
  return settings_row(l, action, "Check for a new version at start",
                      "Asks RepoHost for the newest version's number once; nothing is downloaded or sent.",
                      toggle_switch(l, action, l.launcher_settings().check_for_updates, true), "setting-update-check");
}

// Shows the folder in use and whether it was chosen. Changing or resetting it is disabled while a
// game runs, whereas opening it isn't.
Element save_folder_row(Launcher& l) {
  const bool deck = steam_deck_game_mode();
  const auto& chosen = l.launcher_settings().save_folder;
  std::string help = fmt::format("{} ({})", display_path(l.save_folder().string()),
                                 chosen ? "chosen by you" : "the default, in the data folder");
  if (deck) help += ". To choose another folder, open tovel quodle in Desktop Mode.";
  auto buttons = ui::div().row().gap(rem(0.5));
  // In Game Mode, Change and Open are left out altogether instead of being shown disabled, and the
  // help text says where to go. Reset stays, as it needs no folder chooser.
  if (!deck) {
    buttons.child(small_button(l, LauncherAction::plain(Tag::ChangeSaves), "Change", true, !l.game_runs()));
    buttons.child(small_button(l, LauncherAction::plain(Tag::OpenSaves), "Open", true, true));
  }
  // Needs a chosen folder as well as no running game, because without a choice the default is
  // already in use.
  buttons.child(small_button(l, LauncherAction::plain(Tag::ResetSaves), "Reset to default", true,
                             !l.game_runs() && chosen.has_value()));
  // The row has no action of its own; the highlight belongs to the single buttons inside it.
  return settings_row(l, std::nullopt, "Save folder", std::move(help), std::move(buttons), "setting-save-folder");
}

// Draws the question from the launcher's pending change and changes nothing itself; the answer
// goes back as an action. With nothing pending it gives an empty element.
Element save_folder_question(Launcher& l) {
  const auto& pending = l.pending_save_folder();
  if (!pending) return ui::div();
  const std::string now = display_path(l.save_folder().string());
  // A pending change without a folder means going back to the default, so that path is shown as
  // the target.
  const std::string next = display_path((pending->folder ? *pending->folder : l.default_save_folder()).string());
  auto buttons = ui::div().row().gap(rem(0.5));
  const LauncherActionView view = action_view(l);
  // Appends a button, so the order of the calls below is the order on screen. It captures locals
  // by reference and must not be kept beyond this function.
  auto button = [&](Tag tag, const char* label) {
    buttons.child(ui::widgets::launcher_button(view, LauncherAction::plain(tag), label, false, true));
  };
  std::string text;
  // When both folders hold saves, copying isn't offered, as it could overwrite some. In the other
  // case the player may copy the saves or start with the folder as it is.
  if (pending->move == SaveMove::BothHoldSaves) {
    text = fmt::format("{} already holds saves, so nothing is copied or overwritten. Your saves in {} stay there. "
                       "Play with the saves in {}?",
                       next, now, next);
    button(Tag::UseSaves, "Use its saves");
  } else {
    text = fmt::format("Your saves are in {}. Copy them to {}? The originals stay where they are.", now, next);
    button(Tag::CopySaves, "Copy my saves there");
    button(Tag::UseSaves, "Use it empty");
  }
  // Added after either branch, so both forms of the question can be declined.
  button(Tag::KeepSaves, "Cancel");
  return ui::widgets::card_panel()
      .id("save-folder-question")
      .column()
      .gap(rem(0.5))
      .padding_xy(rem(1), rem(0.75))
      .border_color(pal::kWarning)
      .child(ui::text(std::move(text)).text_size(14))
      .child(std::move(buttons));
}

}  // namespace

// Turns a position on a value bar into the setting's value, one position per step from the
// minimum. value_bar calls it for each cell, so its steps must agree with the positions that
// d.slider counts.
SettingValue segment_value(const SettingDesc& d, std::uint64_t i) {
  using K = SettingKind::Tag;
  switch (d.kind.tag) {
    case K::IntRange: {
      // Limiting i to 2^30 before multiplying keeps the product with a 32-bit step within 64 bits.
      const std::int64_t v = std::int64_t(d.kind.imin) + std::int64_t(std::min<std::uint64_t>(i, 1u << 30)) * d.kind.istep;
      // Capped while still 64 bits wide, then narrowed. With minimum 10, step 20 and maximum 100,
      // position 5 gives 110 and is cut to 100.
      return SettingValue::integer(std::int32_t(std::min<std::int64_t>(v, d.kind.imax)));
    }
    case K::FloatRange: {
      const double v = std::min(d.kind.fmin + double(i) * d.kind.fstep, d.kind.fmax);
      // Rounding to six decimals removes the error of binary fractions: from 0 with step 0.1,
      // position 3 gives 0.30000000000000004 and becomes 0.3, so it can compare equal to a plainly
      // written value.
      return SettingValue::number(std::round(v * 1e6) / 1e6);
    }
    // Positions are 8 apart, so 5 gives 40 and 32 gives 256. Testing for 32 first also keeps a
    // huge i out of the multiplication.
    case K::VolumeLevel: return SettingValue::integer(i >= 32 ? 256 : std::int32_t(i * 8));
    // Toggles and choices have no positions along a bar, so the default value is returned whatever
    // i is.
    default: return d.default_value;
  }
}

// Maps a page item to its builder. The payload's meaning depends on the tag: the group's byte for
// a header, the settings table's index for a row. Tags that belong to other pages give an empty
// element.
Element settings_page_item(Launcher& l, PageItem item) {
  switch (item.tag) {
    case PageItem::SettingsIntro: return intro(l);
    case PageItem::GroupHeader: return group_header(l, std::uint8_t(item.payload));
    case PageItem::SettingRow: return setting_row(l, item.payload);
    case PageItem::UpdateCheckRow: return update_check_row(l);
    case PageItem::SaveFolderRow: return save_folder_row(l);
    case PageItem::SaveFolderQuestion: return save_folder_question(l);
    default: return ui::div();
  }
}

}  // namespace tovel
