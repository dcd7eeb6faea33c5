#pragma once
// Small builders the launcher's pages share: the card panel, the hover looks, the entry
// row and link chip, and the standard button and option segments of an action. They are
// pure functions of their inputs and keep no state. The launcher's action type is a
// template parameter: anything comparable with ==, with a debug text for element ids.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tovel/ui/element.h"

namespace tovel::ui::widgets {

// Background 0x16253A, a 1-px border 0x263852, 0.375-rem corners, text 0xE6EDF5.
Element card_panel();

HoverStyle hover_primary();      // background 0x4089EE
HoverStyle hover_subtle();       // background 0x1E304A
HoverStyle hover_bright_text();  // text 0xE6EDF5

using ClickHandler = std::function<void(EventContext&, const MouseEvent&)>;

// A card row: the title (and a dimmer description below it) on the left, a value at the
// right edge; a 2-px border, yellow when pad-focused. Without a click handler the row
// takes no clicks and has no hover look.
Element entry_row(std::string id, Element title, std::optional<std::string> description, std::string value,
                  bool pad_focused, ClickHandler on_click);
// An inline clickable chip that never wraps its label.
Element link_chip(std::string id, std::string label, bool pad_focused, ClickHandler on_click);

// The standard button without its action: id, label, whether the focus highlight shows,
// quiet (outlined) or filled, enabled or not, and what a click does.
Element button(std::string id, std::string label, bool focus_highlight, bool quiet, bool enabled,
               std::function<void(EventContext&)> on_click);

// What the focus rule reads of the launcher: the highlight shows when `focus_shown`,
// the disc finder is closed and the focused action equals the control's.
template <class Action>
struct ActionView {
  bool focus_shown = false;
  bool finder_open = false;
  std::optional<Action> focused;
  std::function<std::string(const Action&)> debug_text;  // the element id of an action
  std::function<void(const Action&)> act;                // performs an action as a mouse click

  bool highlights(const Action& a) const { return focus_shown && !finder_open && focused && *focused == a; }
};

template <class Action>
Element launcher_button(const ActionView<Action>& view, const Action& action, std::string label, bool quiet,
                        bool enabled) {
  return button(view.debug_text(action), std::move(label), view.highlights(action), quiet, enabled,
                [act = view.act, action](EventContext& ctx) {
                  if (act) act(action);
                  ctx.request_redraw();
                });
}

// One option of a segmented row, drawn by the page that lays the row out.
struct OptionSegment {
  std::string id;
  std::string label;
  bool selected = false;
  bool pad_focused = false;
  std::function<void()> on_click;
};

// One item of a tab bar: the label over a 2-px bar, blue under the selected item. Without
// a click the item is inert and drawn at half opacity.
Element tab_item(const OptionSegment& item);
// One chip of a segmented group: filled blue when selected. Without a click it is inert
// and drawn at half opacity.
Element choice_chip(const OptionSegment& item);
// A caption over a group of controls: 13 px, semibold, muted.
Element section_heading(std::string text);

template <class Action>
OptionSegment action_segment_owned(const ActionView<Action>& view, const Action& action, std::string label,
                                   bool selected) {
  return {view.debug_text(action), std::move(label), selected, view.highlights(action),
          [act = view.act, action] {
            if (act) act(action);
          }};
}

template <class Action>
OptionSegment action_segment(const ActionView<Action>& view, const Action& action, std::string_view label,
                             bool selected) {
  return action_segment_owned(view, action, std::string(label), selected);
}

}  // namespace tovel::ui::widgets
