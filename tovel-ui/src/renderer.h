#pragma once
// Paints a laid-out element host into Dear ImGui draw lists. CPU only: the window hands
// the draw data to the OpenGL back-end, a benchmark simply drops it.
#include <cstdint>
#include <functional>
#include <memory>

#include "tovel/ui/fonts.h"
#include "tovel/ui/host.h"

struct ImDrawData;
struct ImGuiContext;

namespace tovel::ui {

class Renderer {
 public:
  // The texture of a picture for the back-end (0: none).
  using TextureLookup = std::function<std::uint64_t(const std::shared_ptr<const Image>&)>;

  explicit Renderer(FontBook& fonts);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void set_texture_lookup(TextureLookup lookup) { textures_ = std::move(lookup); }
  // Bakes the fonts a layout uses into the atlas (outside a frame).
  void prepare_fonts(const Layout& layout);
  // Paints the host's layout; `draw_data` holds the result.
  void paint(const ElementHost& host);
  ImDrawData* draw_data() const;
  // Whether the font atlas was rebuilt since the last call (its texture must be sent again).
  bool take_atlas_change();
  ImGuiContext* context() const { return context_; }

 private:
  FontBook& fonts_;
  ImGuiContext* context_ = nullptr;
  TextureLookup textures_;
};

}  // namespace tovel::ui
