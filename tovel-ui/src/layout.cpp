// A flexbox subset: one pass that sizes nodes (cached per node and input), and one that
// places children once a node's own size is final.
#include "tovel/ui/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tovel/data/fatal.h"

namespace tovel::ui {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// NaN marks a length that is not known. It never equals itself, so such values must go through has
// and same, not ==.
constexpr float kNone = std::numeric_limits<float>::quiet_NaN();

bool has(float v) { return !std::isnan(v); }
bool same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

struct SizeCache {
  float kw, kh, aw, ah, bw, bh;
  Size result;
};

// A child's working state while one flex container is solved. basis is the wished main size, hyp
// is basis clamped to min_main and max_main, and target is what resolve_flexible settles on.
struct Item {
  int node;
  float m_main0, m_main1, m_cross0, m_cross1;  // margins before and after on each axis
  float basis, hyp, min_main, max_main, target;
  float cross = 0;
  bool frozen = false;
  bool auto_min = false;  // the smallest content size is still to be measured
  float known_cross = kNone, room_cross = kInf;
};

// Turns an element tree into nodes with window rectangles, in this order: flatten, sizing, place,
// finish. cache_, rel_ and insets_ run parallel to out_.nodes, so they can be sized only after
// flatten has added the last node.
class Engine {
 public:
  Engine(const LayoutInput& in, Layout& out) : in_(in), out_(out) {
    measure_ = in.measure ? in.measure : &fallback_;
  }

  // Adds nodes depth first, so a parent's index is lower than its descendants' and the root is
  // node 0. hit_test relies on this order.
  void flatten(const Element& e, int parent, const ResolvedText& inherited, float opacity) {
    int index = static_cast<int>(out_.nodes.size());
    out_.nodes.emplace_back();
    LayoutNode& n = out_.nodes.back();
    n.element = &e;
    n.parent = parent;
    const TextStyle& t = e.style.text;
    n.text = inherited;
    if (t.color) n.text.color = *t.color;
    if (t.size) n.text.size = *t.size;
    if (t.weight) n.text.weight = *t.weight;
    if (t.overflow) n.text.overflow = *t.overflow;
    n.opacity = opacity * e.style.opacity;
    n.radius = len(e.style.radius, kNone, 0);
    // Copied out because the recursive calls grow out_.nodes, which can leave the reference n
    // dangling. The links below go by index for the same reason.
    ResolvedText mine = n.text;
    float op = n.opacity;
    int prev = -1;
    for (const Element& c : e.children) {
      int ci = static_cast<int>(out_.nodes.size());
      if (prev < 0) out_.nodes[index].first_child = ci; else out_.nodes[prev].next_sibling = ci;
      prev = ci;
      flatten(c, index, mine, op);
    }
  }

  void run(const Element& root) {
    flatten(root, -1, ResolvedText{}, 1.0f);
    cache_.assign(out_.nodes.size(), {});
    rel_.assign(out_.nodes.size(), Rect{});
    insets_.assign(out_.nodes.size(), Frame{});
    Size vp = in_.viewport;
    const Style& s = root.style;
    float w = len(s.width, vp.w, kNone);
    if (!has(w)) w = vp.w;
    float h = len(s.height, vp.h, kNone);
    if (!has(h)) h = size_of(0, w, kNone, vp.w, kInf, {vp.w, vp.h}).h;
    rel_[0] = {0, 0, w, h};
    place(0, w, h, {vp.w, vp.h});
    finish(0, {0, 0}, Rect{0, 0, vp.w, vp.h});
  }

 private:
  // A percentage counts only against a finite, known base: 50% of 300 is 150, but of NaN or
  // infinity it gives the fallback, as Auto does.
  float len(Length l, float base, float fallback) const {
    switch (l.unit) {
      case Unit::Auto: return fallback;
      case Unit::Px: return l.value;
      case Unit::Rem: return l.value * in_.rem;
      case Unit::Percent: return has(base) && std::isfinite(base) ? base * l.value / 100.0f : fallback;
    }
    return fallback;
  }

  const Style& style(int n) const { return out_.nodes[n].element->style; }

  struct Frame {
    float pl, pr, pt, pb;  // padding plus border on each side
    float h() const { return pl + pr; }
    float v() const { return pt + pb; }
  };
  // Vertical padding percentages also go by the base width: 10% on top with a base of 200 by 50 is
  // 20.
  Frame frame(int n, Size base) const {
    const Style& s = style(n);
    return {len(s.padding.left, base.w, 0) + s.border_left, len(s.padding.right, base.w, 0) + s.border_right,
            len(s.padding.top, base.w, 0) + s.border_top, len(s.padding.bottom, base.w, 0) + s.border_bottom};
  }

  // The lower bound wins when the bounds cross: clamp(5, 10, 8) is 10.
  static float clamp(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }
  float min_w(int n, Size b) const { return len(style(n).min_width, b.w, 0); }
  float max_w(int n, Size b) const { return len(style(n).max_width, b.w, kInf); }
  float min_h(int n, Size b) const { return len(style(n).min_height, b.h, 0); }
  float max_h(int n, Size b) const { return len(style(n).max_height, b.h, kInf); }

  // Border-box size of node n. Known sizes (kw, kh) are final border-box sizes handed
  // down by the parent; aw, ah are the space the node may take (infinite when unbounded).
  Size size_of(int n, float kw, float kh, float aw, float ah, Size base) {
    if (has(kw)) aw = kw;
    if (has(kh)) ah = kh;
    if (out_.nodes[n].element->kind == ElementKind::Text) {
      // Text measures the same whatever the height room, so that is dropped from the cache key.
      // Clearing base.h also means a percentage height on text does not resolve here.
      ah = kInf;
      base.h = kNone;
    }
    for (const SizeCache& c : cache_[n])
      if (same(c.kw, kw) && same(c.kh, kh) && same(c.aw, aw) && same(c.ah, ah) && same(c.bw, base.w) &&
          same(c.bh, base.h))
        return c.result;
    // Measuring writes nothing to the nodes. A container may ask for the same child several times,
    // and so may the containers below it, so without the cache the work would multiply with depth.
    Size r = compute(n, kw, kh, aw, ah, base, false);
    if (cache_[n].size() >= 6) cache_[n].erase(cache_[n].begin());
    cache_[n].push_back({kw, kh, aw, ah, base.w, base.h, r});
    return r;
  }

  // Shared by measuring and placing, so both follow the same sizing rules. With perform it also
  // stores text lines, content height, insets and, through flex, the children's rectangles.
  Size compute(int n, float kw, float kh, float aw, float ah, Size base, bool perform) {
    const Element& e = *out_.nodes[n].element;
    const Style& s = e.style;
    Frame f = frame(n, base);
    float w = has(kw) ? kw : len(s.width, base.w, kNone);
    float h = has(kh) ? kh : len(s.height, base.h, kNone);
    if (has(w)) w = clamp(w, min_w(n, base), max_w(n, base));
    if (has(h)) h = clamp(h, min_h(n, base), max_h(n, base));
    Size content{0, 0};
    switch (e.kind) {
      case ElementKind::Text: {
        float limit = has(w) ? w - f.h() : aw - f.h();
        const ResolvedText& t = out_.nodes[n].text;
        std::vector<TextLine> lines;
        if (t.overflow == TextOverflow::Wrap && std::isfinite(limit)) {
          lines = wrap_text(*measure_, e.content, t.size, t.weight, std::max(limit, 0.0f));
        } else if (t.overflow == TextOverflow::Ellipsis && has(w)) {
          // Text is cut with an ellipsis only at a known width; until then it reports its uncut
          // width.
          lines.push_back(ellipsize(*measure_, e.content, t.size, t.weight, std::max(limit, 0.0f)));
        } else {
          lines = wrap_text(*measure_, e.content, t.size, t.weight, kInf);
        }
        for (const TextLine& l : lines) content.w = std::max(content.w, l.width);
        content.h = static_cast<float>(lines.size()) * measure_->line_height(t.size);
        if (perform) out_.nodes[n].lines = std::move(lines);
        break;
      }
      case ElementKind::Image:
        if (e.picture) {
          content = {float(e.picture->width), float(e.picture->height)};
          // A missing side follows the picture's ratio, measured inside the frame: a 200 by 100
          // picture in a width of 120 with 20 of frame gets a content height of 100 * 100 / 200 =
          // 50.
          if (has(w) && !has(h) && content.w > 0) content.h = content.h * (w - f.h()) / content.w;
          if (has(h) && !has(w) && content.h > 0) content.w = content.w * (h - f.v()) / content.h;
        }
        break;
      case ElementKind::Canvas:
        break;
      case ElementKind::Box:
        content = flex(n, has(w) ? w - f.h() : kNone, has(h) ? h - f.v() : kNone,
                       has(w) ? w - f.h() : aw - f.h(), has(h) ? h - f.v() : ah - f.v(), perform, f);
        break;
    }
    if (!has(w)) w = clamp(content.w + f.h(), min_w(n, base), max_w(n, base));
    if (!has(h)) h = clamp(content.h + f.v(), min_h(n, base), max_h(n, base));
    if (perform) {
      // The frame is included so that scrolling can compare this with the border-box height.
      out_.nodes[n].content_height = content.h + f.v();
      insets_[n] = f;
    }
    return {w, h};
  }

  // Needs final sizes. It recurses through flex, so placing the root places the whole tree.
  void place(int n, float w, float h, Size base) { compute(n, w, h, w, h, base, true); }

  Align align_of(int c, const Style& parent) const {
    return style(c).align_self.value_or(parent.align_items);
  }

  // Lays out the in-flow children of a flex container with inner size (iw, ih) (NaN when
  // not known) and room (aw, ah); returns the content size. With `perform` the children
  // get their final rectangles, relative to this node's border box.
  Size flex(int n, float iw, float ih, float aw, float ah, bool perform, Frame f) {
    const Style& s = style(n);
    bool row = s.direction == Direction::Row;
    Size cbase{iw, ih};
    float main_def = row ? iw : ih, cross_def = row ? ih : iw;
    float main_room = row ? aw : ah, cross_room = row ? ah : aw;
    float gap = len(s.gap, main_def, 0);

    std::vector<Item> items;
    for (int c = out_.nodes[n].first_child; c >= 0; c = out_.nodes[c].next_sibling) {
      if (style(c).position == Position::Absolute) continue;
      const Style& cs = style(c);
      Item it{};
      it.node = c;
      float mt = len(cs.margin.top, iw, 0), mr = len(cs.margin.right, iw, 0);
      float mb = len(cs.margin.bottom, iw, 0), ml = len(cs.margin.left, iw, 0);
      it.m_main0 = row ? ml : mt; it.m_main1 = row ? mr : mb;
      it.m_cross0 = row ? mt : ml; it.m_cross1 = row ? mb : mr;
      float m_cross = it.m_cross0 + it.m_cross1;
      float cross_given = len(row ? cs.height : cs.width, row ? ih : iw, kNone);
      bool stretch = align_of(c, s) == Align::Stretch && !has(cross_given);
      // With stretch in a container of known cross size, the child's cross size is taken as
      // settled, for example 100 - 10 of margins = 90. Passing it down lets text in a column wrap
      // at that width while its height is measured.
      float known_cross = has(cross_given) ? cross_given : (stretch && has(cross_def) ? cross_def - m_cross : kNone);
      float room_main = main_room - it.m_main0 - it.m_main1;
      float room_cross = has(cross_def) ? cross_def - m_cross : cross_room - m_cross;
      auto measure_main = [&](float room) {
        Size sz = row ? size_of(c, kNone, known_cross, room, room_cross, cbase)
                      : size_of(c, known_cross, kNone, room_cross, room, cbase);
        return row ? sz.w : sz.h;
      };
      float b = len(cs.basis, main_def, kNone);
      bool content_basis = false;
      if (!has(b)) b = len(row ? cs.width : cs.height, main_def, kNone);
      if (!has(b)) {
        b = measure_main(room_main);
        content_basis = true;
      }
      it.basis = b;
      Length min_l = row ? cs.min_width : cs.min_height;
      bool scrolls = (row ? cs.overflow_x : cs.overflow_y) != Overflow::Visible;
      bool cut_text = out_.nodes[c].element->kind == ElementKind::Text &&
                      out_.nodes[c].text.overflow == TextOverflow::Ellipsis;
      float desc = len(row ? cs.width : cs.height, main_def, kNone);
      if (!min_l.is_auto()) {
        it.min_main = len(min_l, main_def, 0);
      } else if (scrolls || cut_text) {
        it.min_main = 0;
      } else if (!row && content_basis) {
        // A column item's smallest content height is its content height.
        it.min_main = b;
      } else if (content_basis || has(desc)) {
        // A flex item does not shrink below its smallest content by default; with its
        // basis taken from its content that only matters once the line must shrink.
        it.min_main = 0;
        it.auto_min = true;
        it.known_cross = known_cross;
        it.room_cross = room_cross;
      } else {
        // A basis without a width or height says nothing about the content, so the minimum is
        // measured now, with no room. The line break below needs it: a basis of 0 with a minimum
        // of 40 enters the line as 40.
        it.min_main = measure_main(0);
      }
      it.max_main = len(row ? cs.max_width : cs.max_height, main_def, kInf);
      it.hyp = clamp(b, it.min_main, it.max_main);
      items.push_back(it);
    }

    // Break into lines.
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    float limit = has(main_def) ? main_def : main_room;
    {
      std::size_t start = 0;
      float used = 0;
      for (std::size_t i = 0; i < items.size(); ++i) {
        float outer = items[i].hyp + items[i].m_main0 + items[i].m_main1;
        float add = (i > start ? gap : 0) + outer;
        // i > start lets an item wider than the line have a line of its own. With a limit of 100,
        // a gap of 10 and three items of 40, the sums are 40, 90 and 140, so the third starts a
        // new line.
        if (s.wrap && i > start && used + add > limit) {
          lines.push_back({start, i});
          start = i;
          used = outer;
        } else {
          used += add;
        }
      }
      lines.push_back({start, items.size()});
    }

    float content_main = 0, content_cross = 0;
    std::vector<float> line_cross(lines.size());
    std::vector<float> line_space(lines.size());
    for (std::size_t li = 0; li < lines.size(); ++li) {
      auto [b0, b1] = lines[li];
      float sum_outer = 0;
      for (std::size_t i = b0; i < b1; ++i) sum_outer += items[i].hyp + items[i].m_main0 + items[i].m_main1;
      // The test keeps the unsigned count from wrapping around on an empty line.
      float gaps = b1 > b0 ? gap * float(b1 - b0 - 1) : 0;
      float space;
      // A row of unknown width shrinks to fit: items adding up to 150 take 100 when that is the
      // room, and items adding up to 60 take 60. A column of unknown height takes what its items
      // need, so it does not shrink them.
      if (has(main_def)) space = main_def;
      else if (row && std::isfinite(main_room)) space = std::min(sum_outer + gaps, std::max(main_room, 0.0f));
      else space = sum_outer + gaps;
      line_space[li] = space;
      // The postponed minimums are measured here, because only a line that overflows can shrink
      // its items below their basis. hyp is clamped again, as the minimum may now lie above it.
      if (sum_outer + gaps > space) {
        for (std::size_t i = b0; i < b1; ++i) {
          Item& it = items[i];
          if (!it.auto_min) continue;
          const Style& cs = style(it.node);
          Size sz = row ? size_of(it.node, kNone, it.known_cross, 0, it.room_cross, cbase)
                        : size_of(it.node, it.known_cross, kNone, it.room_cross, 0, cbase);
          float desc = len(row ? cs.width : cs.height, main_def, kNone);
          it.min_main = row ? sz.w : sz.h;
          // An explicit size caps the content minimum: content of 80 in a width of 50 gives 50.
          if (has(desc)) it.min_main = std::min(it.min_main, desc);
          it.hyp = clamp(it.basis, it.min_main, it.max_main);
        }
      }
      resolve_flexible(items, b0, b1, space - gaps);
      float used = gaps;
      for (std::size_t i = b0; i < b1; ++i) used += items[i].target + items[i].m_main0 + items[i].m_main1;
      // Items that could not shrink enough count in full; this is how a scrolling column gets a
      // content height beyond its box.
      content_main = std::max(content_main, std::max(space, used));

      // Cross sizes of the items at their resolved main size.
      float lc = 0;
      for (std::size_t i = b0; i < b1; ++i) {
        Item& it = items[i];
        const Style& cs = style(it.node);
        float cross_given = len(row ? cs.height : cs.width, row ? ih : iw, kNone);
        float m_cross = it.m_cross0 + it.m_cross1;
        float room_cross = has(cross_def) ? cross_def - m_cross : cross_room - m_cross;
        bool stretched = align_of(it.node, s) == Align::Stretch && lines.size() == 1 && has(cross_def);
        if (has(cross_given)) {
          it.cross = cross_given;
        } else if (stretched) {
          it.cross = cross_def - m_cross;
        } else {
          // Sized at the resolved main size, since in a row the height of wrapped text depends on
          // its final width.
          Size sz = row ? size_of(it.node, it.target, kNone, it.target, room_cross, cbase)
                        : size_of(it.node, kNone, it.target, room_cross, it.target, cbase);
          it.cross = row ? sz.h : sz.w;
        }
        it.cross = row ? clamp(it.cross, min_h(it.node, cbase), max_h(it.node, cbase))
                       : clamp(it.cross, min_w(it.node, cbase), max_w(it.node, cbase));
        lc = std::max(lc, it.cross + m_cross);
      }
      // A lone line fills the container's cross size, so that centre and end alignment work
      // against the container, not the tallest item.
      if (lines.size() == 1 && has(cross_def)) lc = cross_def;
      line_cross[li] = lc;
      // Stretching waits until the line's cross size is known: auto-height items of 20 and 50 in a
      // row of unknown height both end up 50.
      for (std::size_t i = b0; i < b1; ++i) {
        Item& it = items[i];
        const Style& cs = style(it.node);
        bool auto_cross = (row ? cs.height : cs.width).is_auto();
        if (align_of(it.node, s) == Align::Stretch && auto_cross) {
          float v = lc - it.m_cross0 - it.m_cross1;
          it.cross = row ? clamp(v, min_h(it.node, cbase), max_h(it.node, cbase))
                         : clamp(v, min_w(it.node, cbase), max_w(it.node, cbase));
        }
      }
    }
    for (std::size_t li = 0; li < lines.size(); ++li) content_cross += line_cross[li];
    if (lines.size() > 1) content_cross += gap * float(lines.size() - 1);

    if (perform) {
      float cross_cursor = 0;
      for (std::size_t li = 0; li < lines.size(); ++li) {
        auto [b0, b1] = lines[li];
        float used = 0;
        for (std::size_t i = b0; i < b1; ++i) used += items[i].target + items[i].m_main0 + items[i].m_main1;
        std::size_t count = b1 - b0;
        // Negative when the items overflow. End and Center then move them before the start edge,
        // while the three spacing modes ignore it and start at 0.
        float free = line_space[li] - used - (count > 1 ? gap * float(count - 1) : 0);
        float lead = 0, between = gap;
        // With 60 free and three items, SpaceBetween adds 30 to both gaps, SpaceAround leads with
        // 10 and adds 20, and SpaceEvenly leads with 15 and adds 15.
        switch (s.justify) {
          case Justify::Start: break;
          case Justify::End: lead = free; break;
          case Justify::Center: lead = free / 2; break;
          case Justify::SpaceBetween:
            if (count > 1 && free > 0) between += free / float(count - 1);
            break;
          case Justify::SpaceAround:
            if (free > 0) { lead = free / float(count) / 2; between += free / float(count); }
            break;
          case Justify::SpaceEvenly:
            if (free > 0) { lead = free / float(count + 1); between += free / float(count + 1); }
            break;
        }
        float cursor = lead;
        for (std::size_t i = b0; i < b1; ++i) {
          Item& it = items[i];
          float outer_cross = it.cross + it.m_cross0 + it.m_cross1;
          float off = 0;
          switch (align_of(it.node, s)) {
            case Align::Start: case Align::Stretch: break;
            case Align::Center: off = (line_cross[li] - outer_cross) / 2; break;
            case Align::End: off = line_cross[li] - outer_cross; break;
          }
          float mp = cursor + it.m_main0, cp = cross_cursor + off + it.m_cross0;
          float cw = row ? it.target : it.cross, ch = row ? it.cross : it.target;
          rel_[it.node] = row ? Rect{f.pl + mp, f.pt + cp, cw, ch} : Rect{f.pl + cp, f.pt + mp, cw, ch};
          place(it.node, cw, ch, cbase);
          cursor += it.m_main0 + it.target + it.m_main1 + between;
        }
        cross_cursor += line_cross[li] + gap;
      }
      place_absolute(n, iw, ih, f);
    }
    return row ? Size{content_main, content_cross} : Size{content_cross, content_main};
  }

  // Grow or shrink the items of one line to fill `space` (their outer sizes, without gaps),
  // freezing the ones that hit their minimum or maximum and sharing again.
  void resolve_flexible(std::vector<Item>& items, std::size_t b0, std::size_t b1, float space) {
    float sum_hyp = 0;
    for (std::size_t i = b0; i < b1; ++i) sum_hyp += items[i].hyp + items[i].m_main0 + items[i].m_main1;
    bool growing = sum_hyp < space;
    for (std::size_t i = b0; i < b1; ++i) {
      Item& it = items[i];
      float factor = growing ? style_grow(it) : style_shrink(it);
      // Frozen at once: items that cannot flex, and items whose limit already pushed them the
      // opposite way, such as a basis above the maximum in a line that grows.
      it.frozen = factor == 0 || (growing && it.basis > it.hyp) || (!growing && it.basis < it.hyp) ||
                  sum_hyp == space;
      it.target = it.hyp;
    }
    // A round that hits limits freezes the items concerned and shares again; after eight rounds
    // the last targets stand.
    for (int round = 0; round < 8; ++round) {
      float used = 0, factors = 0;
      bool open = false;
      for (std::size_t i = b0; i < b1; ++i) {
        const Item& it = items[i];
        used += (it.frozen ? it.target : it.basis) + it.m_main0 + it.m_main1;
        if (!it.frozen) {
          open = true;
          // Shrinking is weighted by basis: 100 and 300 in a space of 300 with equal factors lose
          // 25 and 75, not 50 each.
          factors += growing ? style_grow(it) : style_shrink(it) * it.basis;
        }
      }
      if (!open) break;
      float remaining = space - used;
      float violation = 0;
      for (std::size_t i = b0; i < b1; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        // A sum of 0, as when the open items all have a basis of 0 while shrinking, shares nothing
        // and avoids dividing by zero.
        float share = factors > 0 ? (growing ? style_grow(it) : style_shrink(it) * it.basis) / factors : 0;
        float raw = it.basis + remaining * share;
        it.target = clamp(raw, it.min_main, it.max_main);
        violation += it.target - raw;
      }
      for (std::size_t i = b0; i < b1; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        float raw_dir = it.target;
        // The sign tells which limit outweighs the other, and just those items freeze. Two items
        // with basis 0 and equal grow factors share 300; one has a maximum of 50, so it is cut
        // from 150 to 50 and violation is -100. It freezes, and the next round gives the other
        // 250.
        if (violation == 0 || (violation > 0 && raw_dir <= it.min_main) || (violation < 0 && raw_dir >= it.max_main))
          it.frozen = true;
      }
    }
  }
  float style_grow(const Item& it) const { return style(it.node).grow; }
  float style_shrink(const Item& it) const { return style(it.node).shrink; }

  // Absolute children are placed against the padding box, which is the inner size plus padding,
  // without the borders.
  void place_absolute(int n, float iw, float ih, Frame f) {
    float pad_w = iw + f.pl + f.pr - style(n).border_left - style(n).border_right;
    float pad_h = ih + f.pt + f.pb - style(n).border_top - style(n).border_bottom;
    Size base{pad_w, pad_h};
    for (int c = out_.nodes[n].first_child; c >= 0; c = out_.nodes[c].next_sibling) {
      const Style& cs = style(c);
      if (cs.position != Position::Absolute) continue;
      float l = len(cs.left, pad_w, kNone), r = len(cs.right, pad_w, kNone);
      float t = len(cs.top, pad_h, kNone), b = len(cs.bottom, pad_h, kNone);
      float ml = len(cs.margin.left, pad_w, 0), mr = len(cs.margin.right, pad_w, 0);
      float mt = len(cs.margin.top, pad_w, 0), mb = len(cs.margin.bottom, pad_w, 0);
      float w = len(cs.width, pad_w, kNone), h = len(cs.height, pad_h, kNone);
      // Two opposite edges fix the size: in a width of 200, left 10 and right 20 leave 170 when
      // there are no margins.
      if (!has(w) && has(l) && has(r)) w = std::max(pad_w - l - r - ml - mr, 0.0f);
      if (!has(h) && has(t) && has(b)) h = std::max(pad_h - t - b - mt - mb, 0.0f);
      Size sz = size_of(c, w, h, has(w) ? w : pad_w, has(h) ? h : pad_h, base);
      // Left wins over right; with neither, the child starts where the padding ends. With right
      // 20, no margins and a width of 50 in 200, x is 130.
      float x = has(l) ? l + ml : has(r) ? pad_w - r - mr - sz.w : f.pl - style(n).border_left + ml;
      float y = has(t) ? t + mt : has(b) ? pad_h - b - mb - sz.h : f.pt - style(n).border_top + mt;
      rel_[c] = {style(n).border_left + x, style(n).border_top + y, sz.w, sz.h};
      place(c, sz.w, sz.h, base);
    }
  }

  // Window coordinates, scroll offsets and clips, parents before children.
  void finish(int n, Point parent_origin, Rect clip) {
    LayoutNode& node = out_.nodes[n];
    node.rect = {parent_origin.x + rel_[n].x, parent_origin.y + rel_[n].y, rel_[n].w, rel_[n].h};
    node.clip = clip;
    const Frame& f = insets_[n];
    node.inner = {node.rect.x + f.pl, node.rect.y + f.pt, std::max(node.rect.w - f.h(), 0.0f),
                  std::max(node.rect.h - f.v(), 0.0f)};
    const Style& s = style(n);
    Rect child_clip = clip;
    float shift = 0;
    if (s.overflow_x != Overflow::Visible || s.overflow_y != Overflow::Visible) {
      Rect inner{node.rect.x + s.border_left, node.rect.y + s.border_top,
                 node.rect.w - s.border_left - s.border_right, node.rect.h - s.border_top - s.border_bottom};
      // Clipping on either axis clips both. Intersecting with clip keeps a nested box inside its
      // ancestors' clips.
      child_clip = clip.intersect(inner);
    }
    if (s.overflow_y == Overflow::Scroll) shift = scroll_offset(n);
    for (int c = node.first_child; c >= 0; c = out_.nodes[c].next_sibling) {
      float sh = style(c).position == Position::Absolute ? 0 : shift;
      finish(c, {node.rect.x, node.rect.y - sh}, child_clip);
    }
  }

  // Returns the offset to draw with and writes the clamped value back to its owner. A handle on
  // the element wins over the map kept by id; with neither, the node cannot be scrolled.
  float scroll_offset(int n) {
    LayoutNode& node = out_.nodes[n];
    const Element& e = *node.element;
    float max_off = std::max(0.0f, node.content_height - rel_[n].h);
    float* slot = nullptr;
    ScrollHandle::State* handle = e.scroll ? &e.scroll->state() : nullptr;
    if (handle) {
      slot = &handle->offset;
    } else if (in_.scroll && !e.id_text.empty()) {
      slot = &(*in_.scroll)[e.id_text];
    }
    if (!slot) return 0;
    // Settled in the first of render's two passes, so the new offset decides which rows are built.
    if (handle && handle->reveal_child && e.rows) {
      // A virtual list's child is a row by its index, whether built yet or not.
      const float lead = style(n).border_top + len(style(n).padding.top, kNone, 0);
      const float trail = style(n).border_bottom + len(style(n).padding.bottom, kNone, 0);
      const float top = lead + float(*handle->reveal_child) * e.rows->row_height;
      // Scrolls no further than needed. Row 30 at a row height of 20 has its top at 600; in a box
      // of 100 without a frame, from offset 0, the offset becomes 620 - 100 = 520.
      if (top - *slot < lead) *slot = top - lead;
      else if (top + e.rows->row_height - *slot > rel_[n].h - trail) *slot = top + e.rows->row_height - rel_[n].h + trail;
      // The request works once; clearing it also keeps the search below from running.
      handle->reveal_child.reset();
    }
    if (handle && handle->reveal_child) {
      std::size_t want = *handle->reveal_child, k = 0;
      for (int c = node.first_child; c >= 0; c = out_.nodes[c].next_sibling, ++k) {
        if (k != want) continue;
        const Rect& r = rel_[c];
        float lead = style(n).border_top + len(style(n).padding.top, kNone, 0);
        float trail = style(n).border_bottom + len(style(n).padding.bottom, kNone, 0);
        if (r.y - *slot < lead) *slot = r.y - lead;
        else if (r.bottom() - *slot > rel_[n].h - trail) *slot = r.bottom() - rel_[n].h + trail;
        break;
      }
      handle->reveal_child.reset();
    }
    *slot = clamp(*slot, 0, max_off);
    if (handle) handle->max_offset = max_off;
    return *slot;
  }

  const LayoutInput& in_;
  Layout& out_;
  FixedAdvanceMeasure fallback_;
  const TextMeasure* measure_;
  std::vector<std::vector<SizeCache>> cache_;
  std::vector<Rect> rel_;
  std::vector<Frame> insets_;
};

}  // namespace

// A linear search in tree order; when ids repeat, the first node wins.
int Layout::find(std::string_view id) const {
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].element->id_text == id) return static_cast<int>(i);
  return -1;
}

// The nodes keep pointers into root, so root must outlive the layout and stay in place.
Layout layout_tree(const Element& root, const LayoutInput& input) {
  Layout out;
  out.viewport = input.viewport;
  Engine engine(input, out);
  engine.run(root);
  return out;
}

// Goes from last to first, so a child wins over its parent and a later sibling over an earlier
// one. The clip test leaves out parts scrolled or cut out of view.
int hit_test(const Layout& layout, Point p) {
  for (int i = static_cast<int>(layout.nodes.size()) - 1; i >= 0; --i) {
    const LayoutNode& n = layout.nodes[i];
    if (n.rect.contains(p) && n.clip.contains(p)) return i;
  }
  return -1;
}

// Starts with the node itself and ends at the root; a negative node gives an empty chain.
std::vector<int> ancestors(const Layout& layout, int node) {
  std::vector<int> chain;
  for (int i = node; i >= 0; i = layout.nodes[i].parent) chain.push_back(i);
  return chain;
}

}  // namespace tovel::ui
