// The animation chunk: sub-chunks read in order into an Anim, object ids resolved through
// the file's pair links.
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "qrs_read.h"
#include "tovel/data/anim.h"
#include "tovel/data/ps2f.h"

namespace tovel::anim {
namespace {

using qrs::Cursor;

// The animation being read, with the lookups that keep its lists free of repeats. The
// lists stay short in real files; the maps keep a damaged one from costing a search of
// every earlier entry for each sub-chunk.
struct Reading {
  Anim a;
  std::unordered_set<std::int32_t> ids;
  // Maps a pair track's key to its index in a.pair_tracks; an index stays valid when the vector
  // reallocates, where a pointer would not.
  std::unordered_map<std::int32_t, std::size_t> tracks;
  std::unordered_map<std::uint16_t, std::size_t> unknown;
};

// A repeated id fails the insert and adds nothing, so object_ids lists each id once, in order of
// first appearance.
void note_object(Reading& r, std::int32_t id, std::int32_t resolved) {
  if (r.ids.insert(id).second) r.a.object_ids.emplace_back(id, resolved);
}

DataResult<ObjectXform> read_xform(Cursor& c) {
  std::array<std::uint32_t, 11> w{};
  for (auto& v : w) {
    TRY_READ(x, c.u32());
    v = x;
  }
  return ObjectXform{{w[0], w[1], w[2]}, {w[3], w[4], w[5]}, {w[6], w[7], w[8]}, w[9], w[10]};
}

// payload is the offset just past the sub-chunk's 8-byte header. read_anim steps on by the stated
// length, so where the cursor stops in here does not affect the walk.
DataResult<void> read_sub(ByteView b, std::uint16_t type, std::uint64_t payload, std::uint32_t frame,
                          std::int32_t frames, const std::map<std::int32_t, std::int32_t>& aliases, Reading& rd) {
  Anim& a = rd.a;
  Cursor c(b, payload);
  switch (type) {
    case subchunk::kStepped: {
      TRY_READ(id, c.u32());
      // The transform starts 8 bytes into the payload, so the word after the id is skipped.
      c.seek(payload + 8);
      TRY_READ(xf, read_xform(c));
      const std::int32_t resolved = resolve_object(aliases, std::int32_t(id));
      note_object(rd, std::int32_t(id), resolved);
      a.step_keys.push_back({frame, std::int32_t(id), resolved, xf});
      return {};
    }
    case subchunk::kController: {
      TRY_READ(id, c.u32());
      // Four 3-bit kinds from the low bits up: translation, rotation, scale, opacity. 0x51 gives
      // 1, 2, 1 and 0: a constant translation, a keyed rotation, a constant scale and no opacity.
      TRY_READ(kinds, c.u32());
      ObjectController oc;
      // The four readers share r, and each moves r.at past what it consumed, so their order is the
      // file's order and must stay.
      ControllerRead r{b, c.at(), frames};
      TRY_READ(t, read_vec3(r, kinds & 7));
      TRY_READ(rot, read_rotation(r, (kinds >> 3) & 7));
      TRY_READ(s, read_vec3(r, (kinds >> 6) & 7));
      TRY_READ(o, read_scalar(r, (kinds >> 9) & 7));
      oc.translation = std::move(t), oc.rotation = std::move(rot), oc.scale = std::move(s), oc.opacity = std::move(o);
      oc.object = std::int32_t(id);
      oc.resolved = resolve_object(aliases, oc.object);
      oc.kinds = kinds;
      note_object(rd, oc.object, oc.resolved);
      a.controllers.push_back(std::move(oc));
      return {};
    }
    case subchunk::kEvent: {
      TRY_READ(id, c.u32());
      TRY_READ(va, c.u32());
      TRY_READ(vb, c.u32());
      note_object(rd, std::int32_t(id), resolve_object(aliases, std::int32_t(id)));
      a.events.push_back({frame, id, va, vb});
      return {};
    }
    case subchunk::kChannelPair: {
      TRY_READ(id, c.u32());
      TRY_READ(kinds, c.u32());
      ControllerRead r{b, c.at(), frames};
      TRY_READ(first, read_scalar(r, kinds & 7));
      TRY_READ(second, read_scalar(r, (kinds >> 3) & 7));
      a.channel_pairs.push_back({std::move(first), std::move(second), std::int32_t(id)});
      return {};
    }
    case subchunk::kPairTrack: {
      TRY_READ(key, c.u32());
      TRY_READ(count, c.u16());
      c.seek(payload + 8);
      PairTrackEntry e{frame, {}};
      // Reserves only if the cursor finds room for count pairs of 8 bytes; otherwise the vector
      // grows as reads succeed.
      if (c.fits(count, 8)) e.pairs.reserve(count);
      for (unsigned i = 0; i < count; ++i) {
        TRY_READ(p, c.u32());
        TRY_READ(q, c.u32());
        e.pairs.emplace_back(p, q);
      }
      // The index offered is the list's size before the push, so it is right for a fresh key.
      // Later sub-chunks with the same key append to that track, each entry with its own frame.
      const auto [it, fresh] = rd.tracks.try_emplace(std::int32_t(key), a.pair_tracks.size());
      if (fresh) a.pair_tracks.push_back({std::int32_t(key), {}});
      a.pair_tracks[it->second].entries.push_back(std::move(e));
      return {};
    }
    default: {
      // An unrecognised type is counted rather than refused, and its payload is left unread.
      const auto [it, fresh] = rd.unknown.try_emplace(type, a.unknown.size());
      if (fresh) a.unknown.emplace_back(type, 0);
      ++a.unknown[it->second].second;
      return {};
    }
  }
}

}  // namespace

// Follows links until an id has none or links to itself: with 5 to 7 and 7 to 9, 5 resolves to 9.
// The limit of 64 lookups ends a cycle, which then yields whichever id was reached.
std::int32_t resolve_object(const std::map<std::int32_t, std::int32_t>& aliases, std::int32_t id) {
  std::int32_t at = id;
  for (int lookups = 0; lookups < 64; ++lookups) {
    auto it = aliases.find(at);
    if (it == aliases.end() || it->second == at) return at;
    at = it->second;
  }
  return at;
}

DataResult<Anim> read_anim(ByteView b, const qrs::QrsObjects& objects, const qrs::AnimationRef& ref) {
  Reading rd;
  Anim& a = rd.a;
  a.offset = ref.offset;
  Cursor c(b, ref.offset + 8);
  TRY_READ(id, c.u32());
  TRY_READ(frames, c.u32());
  TRY_READ(words, c.u32());
  a.id = std::int32_t(id);
  a.frames = std::int32_t(frames);
  // words counts 4-byte units after the 20-byte header: 6 words put the end at offset + 44.
  const std::uint64_t end = ref.offset + 20 + 4 * std::uint64_t(words);
  std::uint64_t at = ref.offset + 20;
  // The latest marker's value stamps the sub-chunks that follow it; those before any marker get 0.
  std::uint32_t frame = 0;
  while (at < end) {
    TRY_READ(type, read_u16_at(b, std::size_t(at)));
    TRY_READ(length, read_u32_at(b, std::size_t(at + 4)));
    const std::uint64_t payload = at + 8;
    if (type == subchunk::kFrameMarker) {
      TRY_READ(value, read_u32_at(b, std::size_t(payload)));
      frame = value;
      // Only values in this top range touch loops, and the last such marker decides it.
      if (value >= 0xFFFFFF00u) a.loops = value == 0xFFFFFFFEu;
    } else if (auto r = read_sub(b, type, payload, frame, a.frames, objects.pair_first, rd); !r) {
      return std::unexpected(r.error());
    }
    // length counts payload words without the header, so even a zero length advances 8 bytes and
    // the loop ends.
    at = payload + 4 * std::uint64_t(length);
  }
  // The loop stops at or past the end, so a difference means the last sub-chunk ran over it.
  if (at != end) return std::unexpected(DataError::format(fmt::format("anime sub-chunks overrun at 0x{:x}", at)));
  // a is a reference into rd, so without the move the whole animation would be copied.
  return std::move(a);
}

DataResult<std::vector<Anim>> read_anims(const qrs::QrsIndex& index, const qrs::QrsObjects& objects) {
  std::vector<Anim> out;
  out.reserve(objects.animations.size());
  for (const qrs::AnimationRef& ref : objects.animations) {
    auto a = read_anim(index.bytes, objects, ref);
    // One unreadable animation fails the whole list.
    if (!a) return std::unexpected(a.error());
    out.push_back(std::move(*a));
  }
  return out;
}

}  // namespace tovel::anim
