/*
 * Builds a resident stream and a scene from fixed formulas, so the same shape gives the same
 * bytes. The scene first names its objects, then places the chains, aliases, camera, lights and
 * groups, and after the frame count writes a mark and a set of keys for each frame. The two
 * streams meet by name: "#prop" and "#lamp" are placed in the first, while the second only refers
 * to them.
 */
#include "trace_stream.h"

#include <cmath>
#include <string>

namespace tovel::test {

StreamBytes trace_resident(std::string_view name) {
  StreamFileBuilder r{std::string(name)};
  const auto prop = r.object("#prop"), lamp = r.object("#lamp");
  r.placed(prop, 0, prop).placed(lamp, 0, lamp);
  return r.build();
}

StreamBytes trace_scene(std::string_view name, const TraceSceneShape& shape) {
  StreamFileBuilder f{std::string(name)};
  f.file_name(name).file_name("#links");
  std::vector<std::int32_t> chain_ids;
  for (std::uint32_t c = 0; c < shape.chains; ++c)
    for (std::uint32_t d = 0; d < shape.depth; ++d)
      chain_ids.push_back(f.object("c" + std::to_string(c) + "_" + std::to_string(d)));
  const auto prop = f.object("#prop", 1), lamp = f.object("#lamp", 1);
  const auto al0 = f.object("al0"), al1 = f.object("al1"), al2 = f.object("al2");
  const auto cam = f.object("cam"), fx = f.object("fx");
  const auto l0 = f.object("l0"), l1 = f.object("l1"), l2 = f.object("l2"), l3 = f.object("l3");
  const auto group_a = f.object("group_a"), group_b = f.object("group_b");
  for (std::uint32_t c = 0; c < shape.chains; ++c) {
    for (std::uint32_t d = 0; d < shape.depth; ++d) {
      // Ids lie chain after chain: with a depth of 8, chain 1 at depth 2 is entry 10 and its
      // parent is entry 9.
      const auto id = chain_ids[c * shape.depth + d];
      f.placed(id, d == 0 ? 0 : chain_ids[c * shape.depth + d - 1], id);
      if (d % 3 == 1) f.flags(id, 1);  // inherits its parent's opacity
    }
  }
  // An alias of an alias of the chain's third object, and one of them hidden at origin.
  f.alias(al0, 0, al1).alias(al1, 0, al2).alias(al2, chain_ids[0], chain_ids[2]);
  f.actor(fx, 12).camera(cam);
  f.light(l0, 1).light(l1, 2).light(l2, 3).light(l3, 4);
  // This needs at least one chain; with exactly one, the other group holds only the lamp.
  std::vector<std::int32_t> first(chain_ids.begin(), chain_ids.begin() + shape.depth);
  first.push_back(al0);
  first.push_back(prop);
  first.push_back(fx);
  std::vector<std::int32_t> rest(chain_ids.begin() + shape.depth, chain_ids.end());
  rest.push_back(lamp);
  f.group(group_b, rest).group(group_a, first);
  f.frames(std::int32_t(shape.frames));
  const float s = float(shape.seed);
  for (std::uint32_t t = 0; t < shape.frames; ++t) {
    const float ft = float(t);
    f.mark(t);
    for (std::size_t i = 0; i < chain_ids.size(); ++i) {
      const float k = float(i) + s;
      f.key(chain_ids[i], pose_words({k * 3 + ft * 0.25f, std::sin(ft * 0.1f + k) * 40, k},
                                     {ft * (1 + k), k * 10, ft * 0.5f}, 0.5f + 0.5f * std::cos(ft * 0.05f + k),
                                     {1, 1 + 0.01f * k, 1}, (t + i) % 5 == 0 ? 0u : 1u));
    }
    f.key(prop, pose_words({ft, 0, -ft}, {0, ft * 3, 0}));
    f.key(fx, pose_words({t % 20 < 10 ? 0.0f : 5.0f, 1, 0}, {0, 0, ft}, t % 30 < 25 ? 1.0f : 0.0f));
    // Every seventh frame sets 0x100 and leaves out the eighth value; the flag and the number of
    // values have to change together.
    f.camera_key(cam, t % 7 == 0 ? 0x100u : 0u,
                 t % 7 == 0 ? std::vector<float>{ft, 100, -400, 10, ft, 0, 0}
                            : std::vector<float>{ft, 100, -400, 10, ft, 0, 0, 40 + ft * 0.1f});
    f.directional(l0, t % 2 == 0, {ft, 20, 0}, 0x00102030u + t, 1.5f);
    f.spot(0x0604, l1, {ft, 0, 0}, {0, ft, 0}, 0x00808080u, 2.0f, {100, 200 + ft, 10, 50});
    f.spot(0x0606, l2, {0, ft, 0}, {ft, 0, 0}, 0x00FF0000u, 1.0f, {30 + ft * 0.1f, 45, 5, 60});
    f.point(l3, {0, 0, ft}, 0x0000FF00u, 0.75f, 10 + ft, 300);
    // The limit of 50 keeps the colour bytes apart: at 49 the product is 0x316293, with no carry
    // from one byte into the next.
    f.ambient(0x00010203u * (t % 50));
    // With seed 1, frame 13 gives the cue 13, 101, 26.
    if (t % 10 == 3) f.cue(std::int32_t(t), 100 + std::int32_t(shape.seed), std::int32_t(t * 2));
  }
  f.mark(shape.loops ? 0xFFFFFFFEu : 0xFFFFFFFFu);
  return f.build();
}

}  // namespace tovel::test
