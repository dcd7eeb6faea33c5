#pragma once
// QRS files for tests: a header, a name table and chunks in the order they are added.
// Objects get their ids (name-table positions) as they are named; chunks refer to them.
//
//   QrsBuilder q("xddesk01");
//   auto [tex, clut] = q.indexed8("stripes", 4, 4, pixels, palette);
//   ArchiveBuilder().add("xddesk01.qrs", q.build());
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovel::test {

using QrsColour = std::array<std::uint8_t, 4>;  // R, G, B, A (A in GS units, 0x80 opaque)

struct QrsTextureSpec {
  std::string stem;  // named TEX_<stem>, its palette CLT_<stem>
  std::uint8_t psm = 0x13;
  std::uint8_t width_log2 = 0, height_log2 = 0;
  std::vector<std::vector<std::uint8_t>> levels;  // pixel bytes of each level, padded to words
  std::vector<QrsColour> palette;                 // no palette chunk when empty
  // The palette id written in the texture chunk; by default the texture's own CLT_ object
  // (or 0 without a palette).
  std::optional<std::int32_t> palette_id;
};

// 32-bit little-endian words as bytes: chunk bodies and item payloads written by hand.
std::vector<std::uint8_t> words(std::initializer_list<std::uint32_t> values);

// Controller payloads of animations and lights: the bytes that follow a kinds word.
namespace ctl {
using Bytes = std::vector<std::uint8_t>;
struct Key1 {
  std::uint32_t frame;
  float value;
};
struct Key3 {
  std::uint32_t frame;
  std::array<float, 3> value;
};
struct ColourKey {
  std::uint32_t frame, word;
};
Bytes scalar(float value);
Bytes scalar_keys(const std::vector<Key1>& keys);
Bytes vec3(std::array<float, 3> value);  // also a constant rotation, in degrees
Bytes vec3_keys(const std::vector<Key3>& keys);
Bytes colour(std::uint32_t word);
Bytes colour_keys(const std::vector<ColourKey>& keys);
// A camera key child of a frame chunk (sub-chunk 0x0502): key id 7, the flags, then the
// values given (a key leaves out those whose flag bits are set).
Bytes camera_key(std::uint32_t flags, const std::vector<float>& values);
}  // namespace ctl

// The sub-chunks of one animation chunk, in the order they are added.
class AnimBuilder {
 public:
  AnimBuilder(std::int32_t id, std::int32_t frames) : id_(id), frames_(frames) {}
  // Any sub-chunk; its length word is the padded payload's words unless given.
  AnimBuilder& sub(std::uint16_t type, std::vector<std::uint8_t> payload,
                   std::optional<std::uint32_t> words = std::nullopt);
  AnimBuilder& frame(std::uint32_t value);  // a frame marker
  // Kinds in bits of three, translation first; each controller's bytes in order.
  AnimBuilder& controller(std::int32_t object, std::uint32_t kinds, const std::vector<ctl::Bytes>& controllers);
  AnimBuilder& stepped(std::int32_t object, const std::array<float, 11>& xform);  // last lane the flag word's bits
  AnimBuilder& event(std::int32_t object, std::uint32_t a, std::uint32_t b);
  AnimBuilder& channel_pair(std::int32_t object, std::uint32_t kinds, const std::vector<ctl::Bytes>& channels);
  AnimBuilder& pair_track(std::int32_t key, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs);
  AnimBuilder& ambient(std::uint32_t word);
  // A light of kind 0 to 3 (sub-chunk 0x0603, 0x0605, 0x0607, 0x0609).
  AnimBuilder& light(std::uint32_t kind, std::uint32_t id, std::uint32_t kinds, const std::vector<ctl::Bytes>& controllers);
  // The chunk body: id, frame count, area words (the real ones unless given), sub-chunks.
  std::vector<std::uint8_t> body(std::optional<std::uint32_t> words = std::nullopt) const;

 private:
  std::int32_t id_, frames_;
  std::vector<std::uint8_t> subs_;
};

// One part of a model as the chunk stores it; the builder writes the blocks the model's
// flags keep (colours of flag 0x1 are written and skipped by the reader).
struct QrsModelPart {
  std::uint32_t a = 0, b = 0;
  std::vector<std::array<std::int16_t, 3>> positions;
  std::vector<std::array<std::int8_t, 4>> normals;  // x, y, z, strip flag
  std::vector<QrsColour> colours;
  std::vector<std::uint32_t> uvs;
  std::optional<std::uint32_t> node;  // single-node skinned parts
  // Weighted parts: per entry x, y, z, node, weight (0-63), last-of-vertex; and its normal.
  struct Entry {
    std::array<std::int16_t, 3> position;
    std::uint16_t node;
    std::uint8_t weight;
    bool last;
    std::array<std::int8_t, 4> normal;
  };
  std::vector<Entry> entries;
  std::vector<std::array<std::uint32_t, 3>> triangles;  // silhouette parts
  std::optional<std::int32_t> index_count;              // silhouette: written instead of 3 x triangles
};

struct QrsModelSpec {
  std::string name;  // the model's object name
  float scale = 4096.0f;
  std::uint16_t flags = 0;
  std::uint16_t kept_a = 0, kept_b = 0;
  std::vector<QrsModelPart> parts;
};

// One group of a hit chunk: its vertex count (three per triangle unless given), its
// surface attribute and its triangles, nine floats each.
struct QrsHitGroup {
  std::optional<std::uint32_t> vertices;
  std::int32_t attribute = 0;
  std::vector<std::array<float, 9>> triangles;
};

// One sprite definition of an effect file (chunk 0x0E00): its object, texture, flags,
// the two halfwords after them, the quad's corners and a cell's extent, then the cells
// (uv, level). `count` replaces the cell count written when given.
struct QrsEffSpec {
  std::int32_t object = 0, texture = 0;
  std::uint16_t flags = 0;
  std::int16_t param = 0, spare = 0;
  std::array<float, 4> rect{};
  std::uint16_t width = 0, height = 0;
  std::vector<std::pair<std::uint32_t, std::int16_t>> frames;
  std::optional<std::uint16_t> count;
};

class QrsBuilder {
 public:
  explicit QrsBuilder(std::string name = "test", std::uint16_t version = 0x96);

  // Adds an object entry and returns its id.
  std::int32_t object(std::string_view name, std::uint16_t file = 0);
  QrsBuilder& file_name(std::string_view name);
  // A chunk of `type` whose body (after the 8-byte header) is `body`, padded to words;
  // the size word is the padded body's words unless `size_words` is given.
  QrsBuilder& chunk(std::uint16_t type, std::vector<std::uint8_t> body,
                    std::optional<std::uint32_t> size_words = std::nullopt, std::uint16_t marker = 0xCCCC);
  // Bytes placed after the chunks added so far, as they are.
  QrsBuilder& raw(std::span<const std::uint8_t> bytes);
  QrsBuilder& header_list(std::vector<std::uint32_t> values);

  // Texture and palette chunks; returns (texture id, palette id or 0).
  std::pair<std::int32_t, std::int32_t> texture(const QrsTextureSpec& desc);
  std::pair<std::int32_t, std::int32_t> indexed8(std::string_view stem, std::uint8_t w_log2, std::uint8_t h_log2,
                                                 std::vector<std::uint8_t> pixels, std::vector<QrsColour> palette);
  // Pixels are indices 0-15, one a byte; they are packed two a byte, low nibble first.
  std::pair<std::int32_t, std::int32_t> indexed4(std::string_view stem, std::uint8_t w_log2, std::uint8_t h_log2,
                                                 const std::vector<std::uint8_t>& indices,
                                                 std::vector<QrsColour> palette);
  // A palette chunk of its own under the object CLT_<stem>; returns its id.
  std::int32_t palette(std::string_view stem, const std::vector<QrsColour>& entries);

  // An animation chunk; `words` overrides the sub-chunk area's length word.
  QrsBuilder& anim(const AnimBuilder& a, std::optional<std::uint32_t> words = std::nullopt);
  QrsBuilder& shadow(std::int32_t object, std::int32_t value);
  QrsBuilder& eff(const QrsEffSpec& desc);
  // A hit chunk (0x0B00): the two ids, the group count (the groups' unless given) and the
  // groups, each triangle block followed by as many zero records.
  QrsBuilder& hit(std::int32_t first, std::int32_t second, const std::vector<QrsHitGroup>& groups,
                  std::optional<std::uint16_t> count = std::nullopt);
  // A model chunk under its object name; returns the model id.
  std::int32_t model(const QrsModelSpec& desc);
  // The bytes a model chunk of `desc` holds after its 8-byte header, for tests that cut them.
  std::vector<std::uint8_t> model_body(std::int32_t id, const QrsModelSpec& desc) const;

  std::uint16_t version() const { return version_; }
  std::vector<std::uint8_t> build() const;

 private:
  std::string name_;
  std::uint16_t version_;
  std::vector<std::uint32_t> header_list_;
  std::vector<std::string> files_;
  std::vector<std::pair<std::string, std::uint16_t>> objects_;
  std::vector<std::uint8_t> chunks_;
};

}  // namespace tovel::test
