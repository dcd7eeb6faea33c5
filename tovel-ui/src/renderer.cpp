#include "renderer.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "font_book.h"
#include "path.h"

namespace tovel::ui {
namespace {

ImU32 pack(Color c, float opacity) {
  float a = float(c.a) * std::clamp(opacity, 0.0f, 1.0f);
  return IM_COL32(c.r, c.g, c.b, static_cast<int>(std::lround(a)));
}

class DrawListPainter final : public Painter {
 public:
  DrawListPainter(ImDrawList* dl, float opacity) : dl_(dl), opacity_(opacity) {}
  bool fill_path(std::span<const Point> points, Color color) override {
    return fill_polygon(dl_, points, pack(color, opacity_));
  }
  bool stroke_path(std::span<const Point> points, bool closed, Color color, float width) override {
    return stroke_polyline(dl_, points, closed, pack(color, opacity_), width);
  }

 private:
  ImDrawList* dl_;
  float opacity_;
};

// Edges on the pixel grid at the draw list's scale, so a 4-px strip covers four rows and a
// 1-px line one wherever the layout's fractions put them. Each edge is rounded on its own,
// so boxes that meet in the layout still meet on screen.
float to_grid(float v, float scale) { return std::round(v * scale) / scale; }

Rect snapped(const Rect& r, float scale) {
  const float l = to_grid(r.x, scale), t = to_grid(r.y, scale);
  return {l, t, to_grid(r.right(), scale) - l, to_grid(r.bottom(), scale) - t};
}

// A border width in whole pixels; a hairline never vanishes.
float grid_width(float w, float scale) {
  if (w <= 0) return 0;
  return std::max(to_grid(w, scale), 1.0f / scale);
}

// Dear ImGui's corner flags for the corners a style rounds (none given means all).
ImDrawFlags corner_flags(std::uint8_t rounded) {
  if (rounded == kAllCorners) return ImDrawFlags_RoundCornersAll;
  ImDrawFlags f = 0;
  if (rounded & kTopLeft) f |= ImDrawFlags_RoundCornersTopLeft;
  if (rounded & kTopRight) f |= ImDrawFlags_RoundCornersTopRight;
  if (rounded & kBottomRight) f |= ImDrawFlags_RoundCornersBottomRight;
  if (rounded & kBottomLeft) f |= ImDrawFlags_RoundCornersBottomLeft;
  return f ? f : ImDrawFlags_RoundCornersNone;
}

void paint_border(ImDrawList* dl, const LayoutNode& n, const Rect& r, Color color, float scale) {
  const Style& s = n.element->style;
  if (color.transparent()) return;
  ImU32 col = pack(color, n.opacity);
  float t = grid_width(s.border_top, scale), rt = grid_width(s.border_right, scale);
  float b = grid_width(s.border_bottom, scale), l = grid_width(s.border_left, scale);
  if (t == 0 && rt == 0 && b == 0 && l == 0) return;
  if (t == rt && t == b && t == l && n.radius > 0) {
    // Without anti-aliasing a border covers whole pixels, as a browser draws it; only the
    // corner arcs lose a little smoothness.
    // Dear ImGui puts paths on pixel centres (half a pixel in); the stroke is centred on them.
    float h = t / 2 - 0.5f;
    ImDrawListFlags saved = dl->Flags;
    dl->Flags &= ~(ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedLinesUseTex);
    dl->AddRect({r.x + h, r.y + h}, {r.right() - h, r.bottom() - h}, col, std::max(n.radius - h, 0.0f),
                corner_flags(s.rounded), t);
    dl->Flags = saved;
    return;
  }
  // Square corners: four bands, exact to the pixel.
  if (t > 0) dl->AddRectFilled({r.x, r.y}, {r.right(), r.y + t}, col);
  if (b > 0) dl->AddRectFilled({r.x, r.bottom() - b}, {r.right(), r.bottom()}, col);
  if (l > 0) dl->AddRectFilled({r.x, r.y + t}, {r.x + l, r.bottom() - b}, col);
  if (rt > 0) dl->AddRectFilled({r.right() - rt, r.y + t}, {r.right(), r.bottom() - b}, col);
}

}  // namespace

Renderer::Renderer(FontBook& fonts) : fonts_(fonts) {
  IMGUI_CHECKVERSION();
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext(&fonts_.impl().atlas);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::SetCurrentContext(previous ? previous : context_);
}

Renderer::~Renderer() {
  if (ImGui::GetCurrentContext() == context_) ImGui::SetCurrentContext(nullptr);
  ImGui::DestroyContext(context_);
}

ImDrawData* Renderer::draw_data() const {
  ImGui::SetCurrentContext(context_);
  return ImGui::GetDrawData();
}

bool Renderer::take_atlas_change() {
  bool changed = fonts_.impl().atlas_changed;
  fonts_.impl().atlas_changed = false;
  return changed;
}

void Renderer::prepare_fonts(const Layout& layout) {
  std::set<std::pair<FontWeight, float>> wanted{{FontWeight::Regular, 16.0f}};
  for (const LayoutNode& n : layout.nodes)
    if (n.element->kind == ElementKind::Text) wanted.insert({n.text.weight, n.text.size});
  std::vector<std::pair<FontWeight, float>> list(wanted.begin(), wanted.end());
  fonts_.impl().ensure(list);
}

void Renderer::paint(const ElementHost& host) {
  const Layout& layout = host.layout();
  FontBook::Impl& book = fonts_.impl();
  prepare_fonts(layout);  // nothing to do when the caller prepared them

  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = {std::max(layout.viewport.w, 1.0f), std::max(layout.viewport.h, 1.0f)};
  io.DeltaTime = 1.0f / 60;
  ImGui::NewFrame();
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  const float scale = io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.0f;
  dl->Flags = ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedFill |
              ImDrawListFlags_AntiAliasedLinesUseTex | ImDrawListFlags_AllowVtxOffset;

  // Text colours as inherited, with the hover looks of hovered ancestors applied.
  std::vector<Color> text_color(layout.nodes.size());
  for (std::size_t i = 0; i < layout.nodes.size(); ++i) {
    const LayoutNode& n = layout.nodes[i];
    const Element& e = *n.element;
    Color c = n.parent < 0 || e.style.text.color ? n.text.color : text_color[n.parent];
    if (e.hover_style.text_color && host.node_hovered(int(i))) c = *e.hover_style.text_color;
    text_color[i] = c;
  }

  for (std::size_t i = 0; i < layout.nodes.size(); ++i) {
    const LayoutNode& n = layout.nodes[i];
    const Element& e = *n.element;
    Rect clip = snapped(n.clip.intersect({0, 0, layout.viewport.w, layout.viewport.h}), scale);
    if (clip.w <= 0 || clip.h <= 0) continue;
    const Rect box = snapped(n.rect, scale);
    Rect visible = box.intersect(clip);
    bool unclipped_canvas = e.kind == ElementKind::Canvas;  // canvases may paint beyond their box
    if ((visible.w <= 0 || visible.h <= 0) && !unclipped_canvas) continue;
    if (n.opacity <= 0) continue;
    bool hovered = host.node_hovered(int(i));
    dl->PushClipRect({clip.x, clip.y}, {clip.right(), clip.bottom()}, false);
    std::optional<Color> bg = e.style.background;
    if (hovered && e.hover_style.background) bg = e.hover_style.background;
    if (bg && !bg->transparent())
      dl->AddRectFilled({box.x, box.y}, {box.right(), box.bottom()}, pack(*bg, n.opacity), n.radius,
                        corner_flags(e.style.rounded));
    Color border = e.style.border_color;
    if (hovered && e.hover_style.border_color) border = *e.hover_style.border_color;
    paint_border(dl, n, box, border, scale);
    switch (e.kind) {
      case ElementKind::Text: {
        ImFont* font = book.font(n.text.weight, n.text.size);
        if (!font) break;
        float line_h = fonts_.line_height(n.text.size);
        // Half the line gap above the glyphs, as a browser's normal line height does.
        float lead = (line_h - font->FontSize) / 2;
        ImU32 col = pack(text_color[i], n.opacity);
        float y = n.inner.y;
        ImVec4 cr{clip.x, clip.y, clip.right(), clip.bottom()};
        for (const TextLine& line : n.lines) {
          if (y > clip.bottom()) break;
          if (y + line_h >= clip.y && !line.text.empty())
            dl->AddText(font, font->FontSize, {to_grid(n.inner.x, scale), to_grid(y + lead, scale)}, col, line.text.data(),
                        line.text.data() + line.text.size(), 0, &cr);
          y += line_h;
        }
        break;
      }
      case ElementKind::Image:
        if (e.picture && textures_) {
          std::uint64_t tex = textures_(e.picture);
          const Rect at = snapped(n.inner, scale);
          if (tex)
            dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(tex)), {at.x, at.y},
                         {at.right(), at.bottom()}, {0, 0}, {1, 1}, pack(Color::rgb(0xFFFFFF), n.opacity));
        }
        break;
      case ElementKind::Canvas:
        if (e.paint) {
          DrawListPainter painter(dl, n.opacity);
          e.paint(painter, n.rect);
        }
        break;
      case ElementKind::Box:
        break;
    }
    dl->PopClipRect();
  }
  ImGui::Render();
}

}  // namespace tovel::ui
