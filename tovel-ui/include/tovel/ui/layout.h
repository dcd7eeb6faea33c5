#pragma once
// Layout of an element tree into window rectangles, and hit testing: plain functions of
// the tree, the viewport, the rem size, a text measure and the kept scroll positions.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tovel/ui/element.h"
#include "tovel/ui/text.h"

namespace tovel::ui {

// Text properties after inheritance.
struct ResolvedText {
  Color color = Color::rgb(0xFFFFFF);
  float size = 16;
  FontWeight weight = FontWeight::Regular;
  TextOverflow overflow = TextOverflow::Wrap;
};

struct LayoutNode {
  const Element* element = nullptr;
  int parent = -1;
  int first_child = -1;   // children are the next `child_count` entries linked by `next_sibling`
  int next_sibling = -1;
  Rect rect;              // border box in window pixels, after scrolling
  Rect inner;             // content box: inside the border and the padding
  Rect clip;              // the part of the window where this node may paint
  ResolvedText text;
  float radius = 0;       // resolved corner radius in px
  float opacity = 1;      // multiplied down the tree
  std::vector<TextLine> lines;  // a text element's lines as laid out
  float content_height = 0;     // a scroll container's children extent
};

// Nodes in paint order (a parent before its children, earlier siblings first).
struct Layout {
  std::vector<LayoutNode> nodes;
  Size viewport;
  // The first node with this id, or -1.
  int find(std::string_view id) const;
};

// Scroll positions of elements that scroll by id (without a ScrollHandle of their own).
using ScrollOffsets = std::unordered_map<std::string, float>;

struct LayoutInput {
  Size viewport;
  float rem = 16;
  const TextMeasure* measure = nullptr;
  ScrollOffsets* scroll = nullptr;  // read, clamped and written back; may be null
};

// Lays out `root` as the window's content (its percent sizes refer to the viewport). The
// returned nodes point into `root`, which must outlive the layout.
Layout layout_tree(const Element& root, const LayoutInput& input);

// The innermost node under the point, honouring clips; -1 when none.
int hit_test(const Layout& layout, Point p);

// The chain from a node up to the root, innermost first.
std::vector<int> ancestors(const Layout& layout, int node);

}  // namespace tovel::ui
