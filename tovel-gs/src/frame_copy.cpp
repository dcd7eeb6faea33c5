#include <memory>

#include "tovel/gs/frame.h"

namespace tovel::gs {

namespace {

// `into` takes `from`'s value, reusing what it already holds when the kinds agree, so a
// picture kept every frame costs no allocation once its shape has settled.
template <class T>
void assign_boxed(GsItem& into, const T& from) {
  if (auto* held = std::get_if<std::unique_ptr<T>>(&into); held && *held) **held = from;
  else into = std::make_unique<T>(from);
}

}  // namespace

void copy_frame_into(GsFrame& out, const GsFrame& f) {
  out.file_textures = f.file_textures;
  std::size_t n = 0;
  for (const GsItem& item : f.items) {
    if (n == out.items.size()) out.items.emplace_back(GsBatch{});
    GsItem& into = out.items[n];
    if (const auto* b = std::get_if<GsBatch>(&item)) {
      if (auto* held = std::get_if<GsBatch>(&into)) *held = *b;
      else into = *b;
    } else if (const auto* m = std::get_if<std::unique_ptr<ModelDraw>>(&item)) {
      if (!*m) continue;
      assign_boxed(into, **m);
    } else if (const auto* s = std::get_if<std::unique_ptr<GsShadow>>(&item)) {
      if (!*s) continue;
      assign_boxed(into, **s);
    }
    ++n;
  }
  out.items.erase(out.items.begin() + static_cast<std::ptrdiff_t>(n), out.items.end());
  out.clear_colour = f.clear_colour;
  out.width = f.width, out.height = f.height;
  out.no_merge = f.no_merge;
}

GsFrame copy_frame(const GsFrame& f) {
  GsFrame out;
  out.items.reserve(f.items.size());
  copy_frame_into(out, f);
  return out;
}

}  // namespace tovel::gs
