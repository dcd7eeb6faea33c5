/*
 * Turns typed arguments into the 32-bit words of chunks and timed commands, packs them low byte
 * first and appends them to the QRS builder it holds. Calls chain, and their order is the order in
 * the file, so placements and tables go in before the frame count, and keys after the mark of
 * their frame. Counts and flags that the caller passes are written without checks. The rest wraps
 * contents as a gzip member, lays members out in an archive and puts together one ready scene with
 * a shadow.
 */
#include "stream_builders.h"

#include <bit>
#include <cstring>

#include "archive_builder.h"

namespace tovel::test {

namespace {

void push_word(StreamBytes& out, std::uint32_t w) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(w >> (8 * i)));
}

StreamBytes body_of(const std::vector<std::uint32_t>& words) {
  StreamBytes out;
  for (const auto w : words) push_word(out, w);
  return out;
}

}  // namespace

std::uint32_t fbits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The arguments put opacity before scale, but the words put it after: 0 to 2 hold the position, 3
// to 5 the rotation, 6 to 8 the scale, 9 the opacity and 10 the flags.
PoseWords pose_words(std::array<float, 3> at, std::array<float, 3> turn, float opacity, std::array<float, 3> scale,
                     std::uint32_t flags) {
  return {fbits(at[0]),    fbits(at[1]),    fbits(at[2]),    fbits(turn[0]), fbits(turn[1]), fbits(turn[2]),
          fbits(scale[0]), fbits(scale[1]), fbits(scale[2]), fbits(opacity), flags};
}

// Object id 0 stands for no object in the scene code: a placeholder takes it.
StreamFileBuilder::StreamFileBuilder(std::string name, std::uint16_t version) : q_(std::move(name), version) {
  q_.object("");
}

StreamFileBuilder& StreamFileBuilder::chunk(std::uint16_t kind, std::int32_t id, const std::vector<std::uint32_t>& words) {
  std::vector<std::uint32_t> all{std::uint32_t(id)};
  all.insert(all.end(), words.begin(), words.end());
  q_.chunk(kind, body_of(all));
  return *this;
}

StreamFileBuilder& StreamFileBuilder::group(std::int32_t id, const std::vector<std::int32_t>& members) {
  std::vector<std::uint32_t> words{std::uint32_t(members.size())};
  for (const auto m : members) words.push_back(std::uint32_t(m));
  return chunk(0x0900, id, words);
}

StreamFileBuilder& StreamFileBuilder::actor(std::int32_t id, std::uint16_t frames) {
  QrsEffSpec e;
  e.object = id;
  for (std::uint16_t i = 0; i < frames; ++i) e.frames.emplace_back(i, std::int16_t(0));
  q_.eff(e);
  return *this;
}

// A slot table has no id of its own: the id's place carries the number of entries. {{1, 71}}
// becomes the words 1, 1, 71.
StreamFileBuilder& StreamFileBuilder::slots(const std::vector<std::pair<std::uint8_t, std::int32_t>>& entries) {
  std::vector<std::uint32_t> words;
  for (const auto& [cls, id] : entries) {
    words.push_back(cls);
    words.push_back(std::uint32_t(id));
  }
  return chunk(0x1700, std::int32_t(entries.size()), words);
}

// Each pair of halves shares a word, the earlier one in the low 16 bits, so {0, 0, 128, 64} gives
// 0 and 0x00400080. `d` and `e` share one too, 2 and 14 giving 0x0E02, and `a` goes last although
// it is passed before them.
StreamFileBuilder& StreamFileBuilder::shadow_record(std::int32_t id, std::int32_t a, std::array<std::uint16_t, 4> h,
                                                    std::uint8_t d, std::uint8_t e) {
  return chunk(0x1800, id,
               {std::uint32_t(h[0] | h[1] << 16), std::uint32_t(h[2] | h[3] << 16), 0, std::uint32_t(d | e << 8),
                std::uint32_t(a)});
}

// `track` sits in the top byte of its word. `count` and `words` are not worked out from `blocks`,
// so the caller must keep them in step with it when the file has to be consistent.
StreamFileBuilder& StreamFileBuilder::audio(std::int32_t id, std::uint8_t track, std::int32_t count,
                                            std::int32_t words, const std::vector<std::uint32_t>& blocks) {
  std::vector<std::uint32_t> w{std::uint32_t(track) << 24, std::uint32_t(count), std::uint32_t(words)};
  w.insert(w.end(), blocks.begin(), blocks.end());
  return chunk(0x2200, id, w);
}

StreamFileBuilder& StreamFileBuilder::command(std::uint16_t kind, const std::vector<std::uint32_t>& words) {
  q_.chunk(kind, body_of(words));
  return *this;
}

StreamFileBuilder& StreamFileBuilder::key(std::int32_t id, const PoseWords& pose) {
  std::vector<std::uint32_t> w{std::uint32_t(id), 0};
  w.insert(w.end(), pose.begin(), pose.end());
  return command(0x0101, w);
}

StreamFileBuilder& StreamFileBuilder::camera_key(std::int32_t id, std::uint32_t flags, const std::vector<float>& values) {
  std::vector<std::uint32_t> w{std::uint32_t(id), flags};
  for (const float v : values) w.push_back(fbits(v));
  return command(0x0502, w);
}

StreamFileBuilder& StreamFileBuilder::directional(std::int32_t id, bool with_intensity, std::array<float, 3> turn,
                                                  std::uint32_t colour, float intensity) {
  return command(0x0602, {std::uint32_t(id), with_intensity ? 0x20u : 0u, fbits(turn[0]), fbits(turn[1]),
                          fbits(turn[2]), colour, fbits(intensity)});
}

StreamFileBuilder& StreamFileBuilder::spot(std::uint16_t kind, std::int32_t id, std::array<float, 3> at,
                                           std::array<float, 3> turn, std::uint32_t colour, float intensity,
                                           std::array<float, 4> w) {
  return command(kind, {std::uint32_t(id), 0, fbits(at[0]), fbits(at[1]), fbits(at[2]), fbits(turn[0]),
                        fbits(turn[1]), fbits(turn[2]), colour, fbits(intensity), fbits(w[0]), fbits(w[1]),
                        fbits(w[2]), fbits(w[3])});
}

StreamFileBuilder& StreamFileBuilder::point(std::int32_t id, std::array<float, 3> at, std::uint32_t colour,
                                            float intensity, float a, float b) {
  return command(0x0608, {std::uint32_t(id), 0, fbits(at[0]), fbits(at[1]), fbits(at[2]), colour, fbits(intensity),
                          fbits(a), fbits(b)});
}

StreamFileBuilder& StreamFileBuilder::shadow_key(std::int32_t id, std::array<float, 3> turn, float strength) {
  return command(0x1801, {std::uint32_t(id), fbits(turn[0]), fbits(turn[1]), fbits(turn[2]), fbits(strength)});
}

StreamFileBuilder& StreamFileBuilder::pair_list(std::int32_t key,
                                                const std::vector<std::pair<std::int32_t, std::int32_t>>& pairs) {
  std::vector<std::uint32_t> w{std::uint32_t(key), std::uint32_t(pairs.size())};
  for (const auto& [a, b] : pairs) {
    w.push_back(std::uint32_t(a));
    w.push_back(std::uint32_t(b));
  }
  return command(0x1901, w);
}

StreamBytes stream_member(std::string_view name, const StreamBytes& contents, MemberHeader header) {
  StreamBytes m = gzip_member(name, contents);
  if (header.extra) {
    // The two length bytes come first, low byte first, and count only the filler after them: 4
    // gives 04 00 and then four 0xEE bytes. A length over 65535 does not fit.
    StreamBytes extra{std::uint8_t(*header.extra), std::uint8_t(*header.extra >> 8)};
    extra.resize(2 + *header.extra, 0xEE);
    m.insert(m.begin() + 10, extra.begin(), extra.end());
    m[3] |= 0x04;
  }
  if (header.header_crc) {
    // The checksum's value is not checked by the readers under test; its place is.
    std::size_t at = 10 + (header.extra ? 2 + *header.extra : 0);
    while (at < m.size() && m[at] != 0) ++at;
    m.insert(m.begin() + std::ptrdiff_t(at + 1), {0, 0});
    m[3] |= 0x02;
  }
  return m;
}

std::uint32_t StreamArchiveBuilder::add(const StreamBytes& member) {
  // Rounds up to a whole sector: 5000 bytes pad to 6144, while 2048 bytes or an empty archive stay
  // as they are. A member gets no padding after it until the next add.
  pad_to((bytes_.size() + 2047) / 2048 * 2048);
  const auto at = std::uint32_t(bytes_.size());
  bytes_.insert(bytes_.end(), member.begin(), member.end());
  return at;
}

StreamArchiveBuilder& StreamArchiveBuilder::pad_to(std::size_t offset) {
  // The archive only grows here; an offset already passed changes nothing. After pad_to(10000) the
  // next add lands at 10240.
  if (bytes_.size() < offset) bytes_.resize(offset, 0);
  return *this;
}

ShadowCaster shadow_caster_scene(std::string_view name) {
  StreamFileBuilder f{std::string(name)};
  ShadowCaster out;
  out.caster = f.object("caster");
  QrsModelPart body;
  body.positions = {{-50, -50, -50}, {50, -50, -50}, {-50, 50, -50}, {50, 50, -50}};
  body.normals = {{0, 0, 64, 1}, {0, 0, 64, 1}, {0, 0, 64, 0}, {0, 0, 64, 0}};
  body.colours.assign(4, {128, 128, 128, 0x80});
  body.uvs.assign(4, 0);
  out.model = f.qrs().model({"MDL_body", 4096.0f, 0, 0, 0, {body}});
  QrsModelPart solid;
  // Bits 0, 1 and 2 of the index choose the sign of x, y and z, so corner 5 is (50, -50, 50).
  for (int i = 0; i < 8; ++i)
    solid.positions.push_back({std::int16_t(i & 1 ? 50 : -50), std::int16_t(i & 2 ? 50 : -50),
                               std::int16_t(i & 4 ? 50 : -50)});
  // Each row is one face, in the order x, y, z with the negative side first, and its corners run
  // so that the cross product of the edges points outwards. The row 0, 4, 6, 2 splits into the
  // triangles 0 4 6 and 0 6 2.
  const std::uint32_t quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  for (const auto& q : quads) {
    solid.triangles.push_back({q[0], q[1], q[2]});
    solid.triangles.push_back({q[0], q[2], q[3]});
  }
  out.shade = f.qrs().model({"MDL_shade", 4096.0f, 0x8, 0, 0, {solid}});
  // One id ties together the caster's flags, the slot, the record and the key; a different number
  // in one of them would no longer name the same record.
  constexpr std::int32_t kRecord = 71;
  f.placed(out.caster, 0, out.model, out.shade).flags(out.caster, 3, 0, 6, kRecord).group(90, {out.caster});
  f.slots({{1, kRecord}}).shadow_record(kRecord, 3, {0, 0, 128, 64}, 2, 14);
  f.frames(10).mark(0).key(out.caster, pose_words({0, 0, -600})).shadow_key(kRecord, {0, 0, 0}, 0.75f).mark(1);
  out.bytes = f.build();
  return out;
}

}  // namespace tovel::test
