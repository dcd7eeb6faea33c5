// Whole-frame copies: texture records, batches, and the models and shadows a frame owns.
#include "tovel/desktop/frame_copy.h"

#include <memory>
#include <variant>

namespace tovel::desktop {
namespace {

// `into` takes `from`'s value, reusing what it already holds when the kinds agree, so a
// picture kept every frame costs no allocation once its shape has settled.
template <class T>
void assign_boxed(gs::GsItem& into, const T& from) {
  if (auto* held = std::get_if<std::unique_ptr<T>>(&into); held && *held) **held = from;
  else into = std::make_unique<T>(from);
}

}  // namespace

void copy_frame_into(gs::GsFrame& out, const gs::GsFrame& f) {
  out.file_textures = f.file_textures;
  std::size_t n = 0;
  for (const gs::GsItem& item : f.items) {
    if (n == out.items.size()) out.items.emplace_back(gs::GsBatch{});
    gs::GsItem& into = out.items[n];
    if (const auto* b = std::get_if<gs::GsBatch>(&item)) {
      if (auto* held = std::get_if<gs::GsBatch>(&into)) *held = *b;
      else into = *b;
    } else if (const auto* m = std::get_if<std::unique_ptr<gs::ModelDraw>>(&item)) {
      if (!*m) continue;
      assign_boxed(into, **m);
    } else if (const auto* s = std::get_if<std::unique_ptr<gs::GsShadow>>(&item)) {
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

gs::GsFrame copy_frame(const gs::GsFrame& f) {
  gs::GsFrame out;
  out.items.reserve(f.items.size());
  copy_frame_into(out, f);
  return out;
}

}  // namespace tovel::desktop
