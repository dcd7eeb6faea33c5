/*
 * Folds a frame's state into a 64-bit FNV-1a word and gathers one text line per watched frame.
 * play_hashed installs watch_frame with a local Watched as its context, runs the game, and takes
 * the watch off before moving the lines out. Both watch_frame and frame_state_hash end in
 * frame_state_hash_with, which takes the save digest ready made. The order of the folds is part of
 * the result, so adding, dropping or moving one changes the hashes.
 */
#include "frame_hash.h"

#include <bit>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "scene_tally.h"
#include "tovel/data/gcmn.h"
#include "tovel/game/capture.h"
#include "tovel/game/mode_request.h"
#include "tovel/game/session.h"

namespace tovel::test {
namespace {

// 64-bit FNV-1a, fed a word or a run of bytes at a time.
struct Fold {
  // Starts at the FNV-1a offset basis; bytes() passes the running value back in, so successive
  // calls chain into one hash.
  std::uint64_t h = 0xcbf29ce484222325u;
  void bytes(const void* data, std::size_t size) { h = fnv1a64(ByteView(static_cast<const std::uint8_t*>(data), size), h); }
  void word(std::uint64_t v) { bytes(&v, sizeof v); }
  // Folds the bit pattern, so 0.0 and -0.0 count as different.
  void real(float f) { word(std::bit_cast<std::uint32_t>(f)); }
  // The length goes in first so that neighbouring strings can't run together: "ab" then "c" folds
  // differently from "a" then "bc".
  void text(std::string_view s) {
    word(s.size());
    bytes(s.data(), s.size());
  }
};

void fold_texture(Fold& f, const std::optional<gs::TexRef>& texture) {
  if (!texture) return f.word(0xff);
  // The variant index tells the alternatives apart, PreviousFrame included, which folds nothing
  // further.
  f.word(texture->index());
  std::visit(
      [&](const auto& t) {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, gs::texref::Named>) {
          f.text(t.file), f.word(std::uint32_t(t.texture)), f.word(std::uint32_t(t.clut));
        } else if constexpr (std::is_same_v<T, gs::texref::Picture>) {
          f.word(std::uint32_t(t.id));
        } else if constexpr (std::is_same_v<T, gs::texref::FrameRect>) {
          f.word(std::uint16_t(t.x)), f.word(std::uint16_t(t.y)), f.word(t.width), f.word(t.height);
        } else if constexpr (!std::is_same_v<T, gs::texref::PreviousFrame>) {
          f.word(t.width), f.word(t.height);
        }
      },
      *texture);
}

void fold_batch(Fold& f, const gs::GsBatch& b) {
  f.word(b.prim), f.word(b.gouraud), f.word(b.tfx), f.word(b.tcc), f.word(b.z_test), f.word(b.z_write);
  fold_texture(f, b.texture);
  // The leading 1 keeps an all-zero blend apart from no blend, which folds 0. Each of a to d has
  // room for 0 to 3 below fix: a 0, b 1, c 0, d 1, fix 0 gives 1 + 4 + 64 = 69.
  f.word(b.blend ? 1 + b.blend->a + 4u * b.blend->b + 16u * b.blend->c + 64u * b.blend->d + 256u * b.blend->fix : 0);
  for (std::uint16_t s : b.scissor) f.word(s);
  f.word(b.vertices.size());
  for (const gs::GsVertex& v : b.vertices) {
    f.real(v.x), f.real(v.y), f.word(v.z), f.real(v.u), f.real(v.v);
    f.bytes(v.rgba.data(), v.rgba.size());
  }
}

void fold_model(Fold& f, const gs::ModelDraw& m) {
  f.text(m.file), f.word(m.model);
  for (float x : m.matrix) f.real(x);
  f.word(m.nodes.size());
  for (const gs::Mat4& node : m.nodes)
    for (float x : node) f.real(x);
  f.word(m.parts.size());
  for (const gs::ModelPart& p : m.parts) f.word(p.object), f.real(p.alpha_scale);
}

// A request as its structural text gives it, every field in.
void fold_request(Fold& f, const ModeRequest& request) { f.text(request_text(request)); }

// Declared ahead for watch_frame, which prints the save digest as well and so computes it once for
// both uses.
std::uint64_t frame_state_hash_with(const Mode& mode, std::string_view status, const gs::GsFrame& frame,
                                    const std::vector<ModeRequest>& requests, std::uint64_t save);

struct Watched {
  std::vector<std::string> lines;
};

void watch_frame(void* context, std::uint32_t frame, const Mode& mode, const gs::GsFrame& drawn,
                 const std::vector<ModeRequest>& requests) {
  auto& watched = *static_cast<Watched*>(context);
  const std::string status = mode.status_text();
  // The save image's digest is part of the frame's too: fold the image once a frame.
  const std::uint64_t save = save_image_hash(mode);
  watched.lines.push_back(fmt::format("frame {} {}: {:016x} save {:016x}", frame, scene_of_status(status),
                                      frame_state_hash_with(mode, status, drawn, requests, save), save));
}

}  // namespace

std::uint64_t frame_state_hash(const Mode& mode, std::string_view status, const gs::GsFrame& frame,
                               const std::vector<ModeRequest>& requests) {
  return frame_state_hash_with(mode, status, frame, requests, save_image_hash(mode));
}

namespace {

std::uint64_t frame_state_hash_with(const Mode& mode, std::string_view status, const gs::GsFrame& frame,
                                    const std::vector<ModeRequest>& requests, std::uint64_t save) {
  Fold f;
  const auto* session = dynamic_cast<const Session*>(&mode);
  f.word(session ? std::uint64_t(session->scene_kind()) : 255);
  f.text(status);
  f.word(requests.size());
  for (const ModeRequest& r : requests) fold_request(f, r);
  f.word(save);
  f.word(frame.width), f.word(frame.height), f.word(frame.clear_colour), f.word(frame.no_merge);
  f.word(frame.place_word);
  for (const gs::GsFileTexture& t : frame.file_textures) {
    f.word(std::uint32_t(t.id)), f.word(t.width), f.word(t.height), f.word(std::uint8_t(t.format));
    f.text(std::string_view(reinterpret_cast<const char*>(t.data.data()), t.data.size()));
    for (const auto& c : t.palette) f.bytes(c.data(), c.size());
  }
  f.word(frame.items.size());
  for (const gs::GsItem& item : frame.items) {
    // The kind is folded for every item, so one with no fold of its own, or a null model pointer,
    // still counts by its kind and place.
    f.word(item.index());
    if (const auto* b = std::get_if<gs::GsBatch>(&item)) fold_batch(f, *b);
    else if (const auto* m = std::get_if<std::unique_ptr<gs::ModelDraw>>(&item); m && *m) fold_model(f, **m);
  }
  return f.h;
}

}  // namespace

std::uint64_t save_image_hash(const Mode& mode) {
  const SaveData* save = mode.save_in_place();
  if (!save) return 0;
  Fold f;
  const auto bytes = save->bytes();
  f.bytes(bytes.data(), bytes.size());
  return f.h;
}

std::vector<std::string> HashedRun::scene_changes() const {
  std::vector<std::string> out;
  std::string last;
  for (const std::string& line : frames) {
    // "frame N SCENE: ..."
    const auto name_at = line.find(' ', 6) + 1;
    // In "frame 12 field: ..." the search from 6 finds the space at 8, so the name starts at 9 and
    // stops before the ": ".
    const std::string scene = line.substr(name_at, line.find(": ", name_at) - name_at);
    // Compares with the line just before, so a return to an earlier scene is listed again; the
    // empty test keeps the first line whatever its scene.
    if (out.empty() || scene != last) out.push_back(line);
    last = scene;
  }
  return out;
}

HashedRun play_hashed(std::vector<std::string> args) {
  Watched watched;
  set_capture_watch({watch_frame, &watched});
  HashedRun run;
  run.output = play(std::move(args));
  // Clears the watch while the local it points at is still alive.
  set_capture_watch({});
  run.frames = std::move(watched.lines);
  return run;
}

}  // namespace tovel::test
