#pragma once
// Stream files and stream archives for tests. A stream file is a QRS file whose chunks
// the loader indexes, then a frame-count chunk and the timed commands in play order; a
// stream archive is gzip members on 2048-byte sectors, their headers made as a test
// needs them (an extra field, a header checksum, a "TMP.QRS" name).
//
//   StreamFileBuilder f("str1070");
//   const auto box = f.object("box");
//   f.placed(box, 0, box).group(9, {box}).frames(3).mark(0).key(box, pose).mark(0xFFFFFFFF);
//   auto bytes = f.build();
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qrs_builder.h"

namespace tovel::test {

using StreamBytes = std::vector<std::uint8_t>;

// Translation, rotation (degrees), scale, opacity and the flags word (bit 0 visible), as
// float bit patterns but the last.
using PoseWords = std::array<std::uint32_t, 11>;
PoseWords pose_words(std::array<float, 3> at, std::array<float, 3> turn = {}, float opacity = 1.0f,
                     std::array<float, 3> scale = {1, 1, 1}, std::uint32_t flags = 1);
std::uint32_t fbits(float v);

class StreamFileBuilder {
 public:
  explicit StreamFileBuilder(std::string name = "str0000", std::uint16_t version = 0x96);
  std::int32_t object(std::string_view name, std::uint16_t file = 0) { return q_.object(name, file); }
  StreamFileBuilder& file_name(std::string_view name) {
    q_.file_name(name);
    return *this;
  }
  // A chunk of `kind` whose body is the id and then the words.
  StreamFileBuilder& chunk(std::uint16_t kind, std::int32_t id, const std::vector<std::uint32_t>& words = {});
  StreamFileBuilder& placed(std::int32_t id, std::int32_t parent, std::int32_t model, std::int32_t shadow = 0) {
    return chunk(0x0100, id, {std::uint32_t(parent), std::uint32_t(model), std::uint32_t(shadow)});
  }
  StreamFileBuilder& group(std::int32_t id, const std::vector<std::int32_t>& members);
  StreamFileBuilder& alias(std::int32_t id, std::int32_t parent, std::int32_t target) {
    return chunk(0x0A00, id, {std::uint32_t(parent), std::uint32_t(target)});
  }
  StreamFileBuilder& flags(std::int32_t id, std::int32_t flags, std::int32_t pair_key = 0, std::int32_t layer = 0,
                           std::int32_t shadow_light = 0) {
    return chunk(0x2000, id,
                 {std::uint32_t(flags), std::uint32_t(pair_key), std::uint32_t(layer), std::uint32_t(shadow_light)});
  }
  StreamFileBuilder& camera(std::int32_t id) { return chunk(0x0500, id, {0}); }
  StreamFileBuilder& light(std::int32_t id, std::int16_t type) { return chunk(0x0600, id, {std::uint16_t(type)}); }
  // An effect sprite of `frames` cells for the object: the scene's actors.
  StreamFileBuilder& actor(std::int32_t id, std::uint16_t frames);
  // A slot table of (class, id) entries.
  StreamFileBuilder& slots(const std::vector<std::pair<std::uint8_t, std::int32_t>>& entries);
  StreamFileBuilder& shadow_record(std::int32_t id, std::int32_t a, std::array<std::uint16_t, 4> halves,
                                   std::uint8_t d, std::uint8_t e);
  StreamFileBuilder& audio(std::int32_t id, std::uint8_t track, std::int32_t count, std::int32_t words,
                           const std::vector<std::uint32_t>& blocks);
  // The frame-count chunk; every chunk after it is a timed command.
  StreamFileBuilder& frames(std::int32_t count) { return chunk(0x0005, count); }
  // A timed command of `kind` with its payload words as they are.
  StreamFileBuilder& command(std::uint16_t kind, const std::vector<std::uint32_t>& words);
  StreamFileBuilder& mark(std::uint32_t frame) { return command(0xFF01, {frame}); }
  StreamFileBuilder& key(std::int32_t id, const PoseWords& pose);
  StreamFileBuilder& cue(std::int32_t word, std::int32_t code, std::int32_t value) {
    return command(0x0108, {std::uint32_t(word), std::uint32_t(code), std::uint32_t(value)});
  }
  StreamFileBuilder& offset_pair(std::int32_t id, std::uint8_t byte4, float a, float b) {
    return command(0x0201, {std::uint32_t(id), byte4, fbits(a), fbits(b)});
  }
  // The present values only, in order, as the flags leave them.
  StreamFileBuilder& camera_key(std::int32_t id, std::uint32_t flags, const std::vector<float>& values);
  StreamFileBuilder& ambient(std::uint32_t rgb) { return command(0x0601, {rgb}); }
  StreamFileBuilder& directional(std::int32_t id, bool with_intensity, std::array<float, 3> turn,
                                 std::uint32_t colour, float intensity);
  // Kinds 1 (0x0604) and 2 (0x0606): words 10 and 11 are the second range or the cone.
  StreamFileBuilder& spot(std::uint16_t kind, std::int32_t id, std::array<float, 3> at, std::array<float, 3> turn,
                          std::uint32_t colour, float intensity, std::array<float, 4> w10_13);
  StreamFileBuilder& point(std::int32_t id, std::array<float, 3> at, std::uint32_t colour, float intensity,
                           float a, float b);
  StreamFileBuilder& shadow_key(std::int32_t id, std::array<float, 3> turn, float strength);
  StreamFileBuilder& pair_list(std::int32_t key, const std::vector<std::pair<std::int32_t, std::int32_t>>& pairs);
  StreamFileBuilder& raw(const StreamBytes& bytes) {
    q_.raw(bytes);
    return *this;
  }
  QrsBuilder& qrs() { return q_; }
  StreamBytes build() const { return q_.build(); }

 private:
  QrsBuilder q_;
};

// A gzip member named `name` of `contents`, with an extra field of `extra` bytes when
// given and a header checksum when asked.
struct MemberHeader {
  std::optional<std::size_t> extra;
  bool header_crc = false;
};
StreamBytes stream_member(std::string_view name, const StreamBytes& contents, MemberHeader header = {});

// A scene of one object that casts a shadow: "caster" placed 600 units before the camera
// with a 100-unit square model and a cube shadow model, under the shadow record 71 (class-1
// slot, a 128 x 64 target of 2 samples) that a shadow-light key sets to strength 0.75.
struct ShadowCaster {
  StreamBytes bytes;
  std::int32_t caster = 0, model = 0, shade = 0;
};
ShadowCaster shadow_caster_scene(std::string_view name);

// A stream archive: members placed at the offsets asked, each sector-aligned.
class StreamArchiveBuilder {
 public:
  // Returns the member's offset in the archive.
  std::uint32_t add(const StreamBytes& member);
  StreamArchiveBuilder& pad_to(std::size_t offset);
  const StreamBytes& bytes() const { return bytes_; }

 private:
  StreamBytes bytes_;
};

}  // namespace tovel::test
