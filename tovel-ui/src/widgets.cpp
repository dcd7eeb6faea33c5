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
  if (description) left.child(div().text_size(13).text_color(palette::kTextDim).child(text(std::move(*description))));
  // The border keeps its width with or without focus, so focusing never moves the content.
  auto row = card_panel().id(std::move(id)).row().items(Align::Center).justify(Justify::SpaceBetween).gap(rem(1.5))
                 .padding_xy(rem(1), rem(0.625)).border(2, pad_focused ? palette::kFocus : kTransparent)
                 .child(std::move(left))
                 .child(div().flex_none().text_size(13).text_color(palette::kTextDim).child(text(std::move(value))));
  if (on_click) row.cursor(Cursor::Pointer).hover(hover_subtle()).on_click(std::move(on_click));
  return row;
}

Element link_chip(std::string id, std::string label, bool pad_focused, ClickHandler on_click) {
  return div().id(std::move(id)).flex_none().nowrap().padding({px(0), rem(0.375), px(0), rem(0.375)})
      .radius(rem(0.25)).border(1, pad_focused ? palette::kFocus : kTransparent)
      .bg(palette::kDim).text_color(palette::kAccentHover)
      .cursor(Cursor::Pointer).hover(hover_subtle()).on_click(std::move(on_click))
      .child(text(std::move(label)));
}

Element button(std::string id, std::string label, bool focus_highlight, bool quiet, bool enabled,
               std::function<void(EventContext&)> on_click) {
  auto b = div().id(std::move(id)).padding_xy(rem(1), rem(0.375)).radius(rem(0.375)).text_size(15).semibold()
               .items(Align::Center).child(text(std::move(label)).nowrap());
  if (!enabled) return std::move(b).border(2, kTransparent).bg(palette::kDim).text_color(palette::kTextDim);
  b.border(2, focus_highlight ? palette::kFocus : quiet ? palette::kQuietBorder : kTransparent)
      .text_color(palette::kText).cursor(Cursor::Pointer)
      .on_click([f = std::move(on_click)](EventContext& ctx, const MouseEvent&) {
        if (f) f(ctx);
      });
  if (quiet) b.hover(hover_subtle());
  else b.bg(palette::kAccent).hover(hover_primary());
  return b;
}

}  // namespace tovel::ui::widgets
