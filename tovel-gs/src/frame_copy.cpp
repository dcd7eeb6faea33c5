/*
 * Copies, joins and recycles recorded frames while keeping as much of their storage as it can. A
 * copy overwrites the target's items slot by slot, and a join renumbers the upper frame's pictures
 * before appending them. Recycling takes two steps: `keep_tail` cuts off the end of a frame and
 * stores its vertex lists and pictures, then `add_batch` and `add_picture` hand them out again as
 * the frame is refilled.
 */
#include <algorithm>
#include <iterator>
#include <memory>

#include "tovel/gs/frame.h"

namespace tovel::gs {

namespace {

// `into` takes `from`'s value, reusing what it already holds when the kinds agree, so a
// picture kept every frame costs no allocation once its shape has settled.
template <class T>
void assign_boxed(GsItem& into, const T& from) {
  // The kinds can agree while the box is null, so both are checked before writing through it.
  if (auto* held = std::get_if<std::unique_ptr<T>>(&into); held && *held) **held = from;
  else into = std::make_unique<T>(from);
}

}  // namespace

void copy_frame_into(GsFrame& out, const GsFrame& f) {
  out.file_textures = f.file_textures;
  std::size_t n = 0;
  for (const GsItem& item : f.items) {
    // The new slot is a placeholder batch that the code below overwrites.
    if (n == out.items.size()) out.items.emplace_back(GsBatch{});
    GsItem& into = out.items[n];
    if (const auto* b = std::get_if<GsBatch>(&item)) {
      if (auto* held = std::get_if<GsBatch>(&into)) *held = *b;
      else into = *b;
    } else if (const auto* m = std::get_if<std::unique_ptr<ModelDraw>>(&item)) {
      // A null box is skipped without advancing `n`, so the next item takes its slot: batch, null,
      // shadow become two items. Any slot left over is erased after the loop.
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
  out.place_word = f.place_word;
}

void lay_over(GsFrame& under, GsFrame&& over) {
  std::int32_t shift = 0;
  // The shift is one past the highest id below: ids 0 and 4 give 5, so an upper picture 0 becomes
  // 5. The textures and the batches that refer to them must move by the same amount, or a batch
  // would show another picture. With no pictures below, the shift is 0.
  for (const GsFileTexture& t : under.file_textures) shift = std::max(shift, t.id + 1);
  for (GsFileTexture& t : over.file_textures) t.id += shift;
  for (GsItem& item : over.items)
    if (auto* b = std::get_if<GsBatch>(&item); b && b->texture)
      if (auto* picture = std::get_if<texref::Picture>(&*b->texture)) picture->id += shift;
  under.file_textures.insert(under.file_textures.end(), std::make_move_iterator(over.file_textures.begin()),
                             std::make_move_iterator(over.file_textures.end()));
  under.items.insert(under.items.end(), std::make_move_iterator(over.items.begin()),
                     std::make_move_iterator(over.items.end()));
}

void FrameParts::keep_tail(GsFrame& frame, std::size_t first_item, std::size_t first_picture) {
  vertex_lists.clear();
  pictures.clear();
  std::vector<GsItem>& items = frame.items;
  const std::size_t items_from = std::min(first_item, items.size());
  // Walking backwards puts the tail's first list at the back, where `add_batch` takes from, so a
  // refilled frame gets its lists in their old order. Clearing a list drops the vertices but keeps
  // the capacity.
  for (std::size_t i = items.size(); i > items_from; --i)
    if (auto* b = std::get_if<GsBatch>(&items[i - 1])) {
      std::vector<GsVertex>& kept = vertex_lists.emplace_back(std::move(b->vertices));
      kept.clear();
    }
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(items_from), items.end());
  std::vector<GsFileTexture>& list = frame.file_textures;
  const std::size_t pictures_from = std::min(first_picture, list.size());
  for (std::size_t i = list.size(); i > pictures_from; --i) pictures.push_back(std::move(list[i - 1]));
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(pictures_from), list.end());
}

// The reference holds only until `items` grows again.
GsBatch& FrameParts::add_batch(std::vector<GsItem>& items) {
  GsBatch& batch = std::get<GsBatch>(items.emplace_back(std::in_place_type<GsBatch>));
  if (!vertex_lists.empty()) {
    batch.vertices = std::move(vertex_lists.back());
    vertex_lists.pop_back();
  }
  return batch;
}

// A recycled picture arrives with its old contents, unlike a recycled vertex list, so the caller
// must set every field it relies on.
GsFileTexture& FrameParts::add_picture(std::vector<GsFileTexture>& list) {
  if (pictures.empty()) return list.emplace_back();
  GsFileTexture& picture = list.emplace_back(std::move(pictures.back()));
  pictures.pop_back();
  return picture;
}

GsFrame copy_frame(const GsFrame& f) {
  GsFrame out;
  out.items.reserve(f.items.size());
  copy_frame_into(out, f);
  return out;
}

}  // namespace tovel::gs
