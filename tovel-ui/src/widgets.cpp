/*
 * Builds the styled elements that screens are assembled from. Each function returns an element
 * tree by value and keeps no state: selection, focus and enabled flags come in as arguments, so a
 * change shows when the caller builds the tree again. Focus is drawn by recolouring a border of
 * constant width. Whether an element reacts to the pointer is decided here too, mostly by whether
 * a click handler was given.
 */
#include "tovel/ui/widgets.h"

#include "tovel/ui/palette.h"

namespace tovel::ui::widgets {

Element card_panel() {
  return div().bg(palette::kCard).border(1, palette::kLine).radius(rem(0.375)).text_color(palette::kText);
}

HoverStyle hover_primary() { return {.background = palette::kAccentHover}; }
HoverStyle hover_subtle() { return {.background = palette::kSubtleHover}; }
HoverStyle hover_bright_text() { return {.text_color = palette::kText}; }

Element entry_row(std::string id, Element title, std::optional<std::string> description, std::string value,
                  bool pad_focused, ClickHandler on_click) {
  auto left = div().flex_1().min_w(px(0)).gap(rem(0.125)).child(std::move(title));
  // Without a description the left column holds the title alone, so no empty line is left under
  // it.
  if (description) left.child(div().text_size(13).text_color(palette::kTextDim).child(text(std::move(*description))));
  // The border keeps its width with or without focus, so focusing never moves the content.
  auto row = card_panel().id(std::move(id)).row().items(Align::Center).justify(Justify::SpaceBetween).gap(rem(1.5))
                 .padding_xy(rem(1), rem(0.625)).border(2, pad_focused ? palette::kFocus : kTransparent)
                 .child(std::move(left))
                 .child(div().flex_none().text_size(13).text_color(palette::kTextDim).child(text(std::move(value))));
  // A row without a handler is plain display: no hand pointer and no hover colour.
  if (on_click) row.cursor(Cursor::Pointer).hover(hover_subtle()).on_click(std::move(on_click));
  return row;
}

// The border is one pixel wide in both states and only its colour follows the focus, so
// neighbouring chips stay put.
Element link_chip(std::string id, std::string label, bool pad_focused, ClickHandler on_click) {
  return div().id(std::move(id)).flex_none().nowrap().padding({px(0), rem(0.375), px(0), rem(0.375)})
      .radius(rem(0.25)).border(1, pad_focused ? palette::kFocus : kTransparent)
      .bg(palette::kDim).text_color(palette::kAccentHover)
      .cursor(Cursor::Pointer).hover(hover_subtle()).on_click(std::move(on_click))
      .child(text(std::move(label)));
}

// Focus wins over quiet when the border colour is chosen.
Element button(std::string id, std::string label, bool focus_highlight, bool quiet, bool enabled,
               std::function<void(EventContext&)> on_click) {
  auto b = div().id(std::move(id)).padding_xy(rem(1), rem(0.375)).radius(rem(0.375)).text_size(15).semibold()
               .items(Align::Center).child(text(std::move(label)).nowrap());
  // A disabled button returns before the handler is attached, so on_click is dropped. It keeps the
  // two-pixel border, so enabling it does not shift the layout.
  if (!enabled) return std::move(b).border(2, kTransparent).bg(palette::kDim).text_color(palette::kTextDim);
  b.border(2, focus_highlight ? palette::kFocus : quiet ? palette::kQuietBorder : kTransparent)
      .text_color(palette::kText).cursor(Cursor::Pointer)
      .on_click([f = std::move(on_click)](EventContext& ctx, const MouseEvent&) {
        // An empty handler is allowed; the click then does nothing.
        if (f) f(ctx);
      });
  if (quiet) b.hover(hover_subtle());
  else b.bg(palette::kAccent).hover(hover_primary());
  return b;
}

// An item without a handler is shown at half opacity and returned before it gets a hover look or
// pointer.
Element tab_item(const OptionSegment& item) {
  auto label = text(item.label).text_size(16).nowrap();
  if (item.selected) label.semibold();
  auto e = div().id(item.id).column().gap(rem(0.25)).padding({rem(0.25), rem(0.25), px(0), rem(0.25)})
               .radius(rem(0.25)).border(1, item.pad_focused ? palette::kFocus : kTransparent)
               .text_color(item.selected ? palette::kText : palette::kTextDim)
               .child(std::move(label))
               .child(div().h(px(2)).radius(px(1)).bg(item.selected ? palette::kAccent : kTransparent));
  if (!item.on_click) return std::move(e).opacity(0.5f);
  if (!item.selected) e.hover(hover_bright_text());
  // The handler is copied into the closure because item is only borrowed for this call.
  return std::move(e).cursor(Cursor::Pointer).on_click([f = item.on_click](EventContext& ctx, const MouseEvent&) {
    // The handler takes no context, so the redraw is requested on its behalf.
    f();
    ctx.request_redraw();
  });
}

// Follows the same rules as tab_item(), but marks the selection with a filled background instead
// of an underline.
Element choice_chip(const OptionSegment& item) {
  auto e = div().id(item.id).flex_none().padding_xy(rem(0.75), rem(0.25)).radius(rem(0.25))
               .border(1, item.pad_focused ? palette::kFocus : kTransparent).text_size(14).nowrap()
               .child(text(item.label));
  if (item.selected) e.bg(palette::kAccent).text_color(palette::kText).semibold();
  else e.text_color(palette::kTextDim);
  if (!item.on_click) return std::move(e).opacity(0.5f);
  if (!item.selected) e.hover(hover_subtle());
  return std::move(e).cursor(Cursor::Pointer).on_click([f = item.on_click](EventContext& ctx, const MouseEvent&) {
    f();
    ctx.request_redraw();
  });
}

Element section_heading(std::string label) {
  return text(std::move(label)).text_size(13).semibold().text_color(palette::kTextDim);
}

}  // namespace tovel::ui::widgets
