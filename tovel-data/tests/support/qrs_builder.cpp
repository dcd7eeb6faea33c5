/*
 * Assembles a QRSF file in memory for tests. QrsBuilder keeps the name tables and the chunk bytes
 * apart: adding a palette, texture or model registers an object name and appends a chunk that
 * refers to its id, and build puts the header and tables in front of the collected chunks.
 * Animations are gathered by AnimBuilder as a list of sub-chunks, with the ctl functions supplying
 * controller bytes, and then wrapped into one chunk by anim. Several calls take an optional count
 * or size that replaces the computed one without changing the data, which lets a test write a file
 * that disagrees with itself.
 */
#include "qrs_builder.h"

#include <algorithm>
#include <bit>

#include "tovel/data/bytes.h"

namespace tovel::test {
namespace {

// Fills exactly `width` bytes: longer names are cut, shorter ones are padded with zeros, and a
// name of the full width has no terminator.
void put_name(std::vector<std::uint8_t>& out, std::string_view name, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < name.size() ? std::uint8_t(name[i]) : 0);
}

}  // namespace

QrsBuilder::QrsBuilder(std::string name, std::uint16_t version) : name_(std::move(name)), version_(version) {}

// The id is the position in the object table, counted from 0. Names are not compared, so adding
// the same one twice gives two ids.
std::int32_t QrsBuilder::object(std::string_view name, std::uint16_t file) {
  objects_.emplace_back(std::string(name), file);
  return std::int32_t(objects_.size() - 1);
}

QrsBuilder& QrsBuilder::file_name(std::string_view name) {
  files_.emplace_back(name);
  return *this;
}

QrsBuilder& QrsBuilder::header_list(std::vector<std::uint32_t> values) {
  header_list_ = std::move(values);
  return *this;
}

std::vector<std::uint8_t> words(std::initializer_list<std::uint32_t> values) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t v : values) le::put32(out, v);
  return out;
}

// The size word counts 4-byte words after padding and leaves out the 8-byte chunk header: a 5-byte
// body grows to 8 bytes and is stored as 2. `size_words` replaces only that word; the body is
// still written whole.
QrsBuilder& QrsBuilder::chunk(std::uint16_t type, std::vector<std::uint8_t> body, std::optional<std::uint32_t> size_words,
                              std::uint16_t marker) {
  while (body.size() % 4) body.push_back(0);
  le::put32(chunks_, std::uint32_t(marker) << 16 | type);
  le::put32(chunks_, size_words ? *size_words : std::uint32_t(body.size() / 4));
  le::put_bytes(chunks_, body);
  return *this;
}

// Nothing is padded here, so a length that is not a multiple of four shifts every later chunk off
// a word boundary.
QrsBuilder& QrsBuilder::raw(std::span<const std::uint8_t> bytes) {
  le::put_bytes(chunks_, bytes);
  return *this;
}

std::int32_t QrsBuilder::palette(std::string_view stem, const std::vector<QrsColour>& entries) {
  const std::int32_t id = object("CLT_" + std::string(stem));
  std::vector<std::uint8_t> body;
  le::put32(body, std::uint32_t(id));
  // From version 0x92 on, the body has one more word at this point; texture makes the same test,
  // so the two must change together.
  if (version_ >= 0x92) le::put32(body, 0);
  le::put32(body, 0);  // kept byte and three unread
  le::put32(body, 0);  // two kept i16
  le::put32(body, std::uint32_t(entries.size()));
  for (const auto& e : entries) le::put_bytes(body, e);
  chunk(0x0400, std::move(body));
  return id;
}

// The texture takes its id before its palette does, yet the palette chunk is written first: on an
// empty builder the texture is object 0 and the palette object 1. Without palette entries the
// second id returned is 0, which is not a sign of absence, since 0 is also a valid id.
std::pair<std::int32_t, std::int32_t> QrsBuilder::texture(const QrsTextureSpec& desc) {
  const std::int32_t id = object("TEX_" + desc.stem);
  std::int32_t clut = 0;
  if (!desc.palette.empty()) clut = palette(desc.stem, desc.palette);
  std::vector<std::uint8_t> body;
  le::put32(body, std::uint32_t(id));
  // `palette_id` changes only the stored reference; the returned pair still names the palette made
  // here.
  le::put32(body, std::uint32_t(desc.palette_id.value_or(clut)));
  if (version_ >= 0x92) le::put32(body, 0);
  // At least one level is written, so an empty list gives one level with a size of 0. The header
  // stores the number of levels less one.
  const std::size_t levels = std::max<std::size_t>(desc.levels.size(), 1);
  le::put8(body, 0);
  le::put8(body, desc.psm);
  le::put8(body, std::uint8_t(levels - 1));
  le::put8(body, 0);
  le::put8(body, desc.width_log2);
  le::put8(body, desc.height_log2);
  le::put16(body, 0);
  for (std::size_t i = 0; i < levels; ++i) {
    // Each level is padded by itself because its size is stored in words: 10 bytes become 12, with
    // a size of 3.
    std::vector<std::uint8_t> data = i < desc.levels.size() ? desc.levels[i] : std::vector<std::uint8_t>{};
    while (data.size() % 4) data.push_back(0);
    le::put32(body, 0);
    le::put32(body, std::uint32_t(data.size() / 4));
    le::put_bytes(body, data);
  }
  // The scan walks texture chunks by their levels; the size word is written as the
  // console's tools did, covering the whole chunk body.
  chunk(0x0300, std::move(body));
  return {id, clut};
}

std::pair<std::int32_t, std::int32_t> QrsBuilder::indexed8(std::string_view stem, std::uint8_t w_log2,
                                                           std::uint8_t h_log2, std::vector<std::uint8_t> pixels,
                                                           std::vector<QrsColour> palette) {
  // The fields are given by position, so this call and the one in indexed4 depend on the field
  // order of QrsTextureSpec.
  return texture({std::string(stem), 0x13, w_log2, h_log2, {std::move(pixels)}, std::move(palette), std::nullopt});
}

std::pair<std::int32_t, std::int32_t> QrsBuilder::indexed4(std::string_view stem, std::uint8_t w_log2,
                                                           std::uint8_t h_log2, const std::vector<std::uint8_t>& indices,
                                                           std::vector<QrsColour> palette) {
  // Two indices share a byte, the first in the low half: 1, 2, 3 pack to 0x21, 0x03. Rounding up
  // keeps an odd last index, and bits above the fourth are dropped.
  std::vector<std::uint8_t> packed((indices.size() + 1) / 2, 0);
  for (std::size_t i = 0; i < indices.size(); ++i)
    packed[i / 2] |= std::uint8_t((indices[i] & 0x0F) << ((i & 1) ? 4 : 0));
  return texture({std::string(stem), 0x14, w_log2, h_log2, {std::move(packed)}, std::move(palette), std::nullopt});
}

// Changes nothing in the builder, so a test can build, add more and build again.
std::vector<std::uint8_t> QrsBuilder::build() const {
  std::vector<std::uint8_t> out;
  le::put32(out, 0xCCCC0001);
  // The 12 fixed words are the tag, eight for the 32-byte name, one for the version and its zero
  // half, a zero word and the list count.
  le::put32(out, std::uint32_t(12 + header_list_.size()));
  out.insert(out.end(), {'Q', 'R', 'S', 'F'});
  put_name(out, name_, 32);
  le::put16(out, version_);
  le::put16(out, 0);
  le::put32(out, 0);
  le::put32(out, std::uint32_t(header_list_.size()));
  for (std::uint32_t v : header_list_) le::put32(out, v);
  le::put32(out, 0xCCCC0002);
  // Two words of counts, then eight for each entry: a file name takes 32 bytes, an object 30 plus
  // its 16-bit file number. One file and two objects give 26.
  le::put32(out, std::uint32_t(2 + 8 * (files_.size() + objects_.size())));
  le::put32(out, std::uint32_t(files_.size()));
  le::put32(out, std::uint32_t(objects_.size()));
  for (const auto& f : files_) put_name(out, f, 32);
  for (const auto& [name, file] : objects_) {
    put_name(out, name, 30);
    le::put16(out, file);
  }
  le::put_bytes(out, chunks_);
  return out;
}

}  // namespace tovel::test

namespace tovel::test {
namespace {

// Keeps the bit pattern, so 1.0 becomes 0x3F800000; passing the float straight to put32 would
// convert it to the integer 1.
std::uint32_t fbits(float f) { return std::bit_cast<std::uint32_t>(f); }

}  // namespace

namespace ctl {

// A constant value has no count in front, unlike scalar_keys. The bytes do not tell the two forms
// apart.
Bytes scalar(float value) {
  Bytes out;
  le::put32(out, fbits(value));
  return out;
}

Bytes scalar_keys(const std::vector<Key1>& keys) {
  Bytes out;
  le::put32(out, std::uint32_t(keys.size()));
  for (const auto& k : keys) {
    le::put32(out, k.frame);
    le::put32(out, fbits(k.value));
  }
  return out;
}

Bytes vec3(std::array<float, 3> value) {
  Bytes out;
  for (float v : value) le::put32(out, fbits(v));
  return out;
}

Bytes vec3_keys(const std::vector<Key3>& keys) {
  Bytes out;
  le::put32(out, std::uint32_t(keys.size()));
  for (const auto& k : keys) {
    le::put32(out, k.frame);
    for (float v : k.value) le::put32(out, fbits(v));
  }
  return out;
}

Bytes colour(std::uint32_t word) {
  Bytes out;
  le::put32(out, word);
  return out;
}

// The number of values is not stored, so `flags` has to agree with what the caller passes.
Bytes camera_key(std::uint32_t flags, const std::vector<float>& values) {
  Bytes out;
  le::put32(out, 7);
  le::put32(out, flags);
  for (float v : values) le::put32(out, std::bit_cast<std::uint32_t>(v));
  return out;
}

Bytes colour_keys(const std::vector<ColourKey>& keys) {
  Bytes out;
  le::put32(out, std::uint32_t(keys.size()));
  for (const auto& k : keys) {
    le::put32(out, k.frame);
    le::put32(out, k.word);
  }
  return out;
}

}  // namespace ctl

// Same scheme as a file chunk, but with a 16-bit type and a zero half-word in the header.
// Sub-chunks are stored in call order, and `words` replaces only the size.
AnimBuilder& AnimBuilder::sub(std::uint16_t type, std::vector<std::uint8_t> payload, std::optional<std::uint32_t> words) {
  while (payload.size() % 4) payload.push_back(0);
  le::put16(subs_, type);
  le::put16(subs_, 0);
  le::put32(subs_, words ? *words : std::uint32_t(payload.size() / 4));
  le::put_bytes(subs_, payload);
  return *this;
}

AnimBuilder& AnimBuilder::frame(std::uint32_t value) {
  std::vector<std::uint8_t> p;
  le::put32(p, value);
  return sub(0xFF01, p);
}

namespace {

// Controllers follow each other with no separator or length, so their order and form must fit the
// `kinds` word the caller gives.
std::vector<std::uint8_t> with_controllers(std::uint32_t first, std::uint32_t kinds, const std::vector<ctl::Bytes>& cs) {
  std::vector<std::uint8_t> p;
  le::put32(p, first);
  le::put32(p, kinds);
  for (const auto& c : cs) le::put_bytes(p, c);
  return p;
}

}  // namespace

AnimBuilder& AnimBuilder::controller(std::int32_t object, std::uint32_t kinds, const std::vector<ctl::Bytes>& controllers) {
  return sub(0x0102, with_controllers(std::uint32_t(object), kinds, controllers));
}

AnimBuilder& AnimBuilder::stepped(std::int32_t object, const std::array<float, 11>& xform) {
  std::vector<std::uint8_t> p;
  le::put32(p, std::uint32_t(object));
  le::put32(p, 0);
  for (std::size_t i = 0; i < 10; ++i) le::put32(p, fbits(xform[i]));
  // The eleventh value is stored as an integer, not as float bits: 2.75 becomes 2. It must fit an
  // unsigned 32-bit number once the fraction is cut, as the conversion is undefined otherwise.
  le::put32(p, std::uint32_t(xform[10]));
  return sub(0x0101, p);
}

AnimBuilder& AnimBuilder::event(std::int32_t object, std::uint32_t a, std::uint32_t b) {
  std::vector<std::uint8_t> p;
  le::put32(p, std::uint32_t(object));
  le::put32(p, a);
  le::put32(p, b);
  return sub(0x0108, p);
}

AnimBuilder& AnimBuilder::channel_pair(std::int32_t object, std::uint32_t kinds, const std::vector<ctl::Bytes>& channels) {
  return sub(0x0202, with_controllers(std::uint32_t(object), kinds, channels));
}

AnimBuilder& AnimBuilder::pair_track(std::int32_t key, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs) {
  std::vector<std::uint8_t> p;
  le::put32(p, std::uint32_t(key));
  // The count is 16 bits wide with a zero half-word after it, so two pairs make a payload of six
  // words.
  le::put16(p, std::uint16_t(pairs.size()));
  le::put16(p, 0);
  for (const auto& [a, b] : pairs) {
    le::put32(p, a);
    le::put32(p, b);
  }
  return sub(0x1901, p);
}

AnimBuilder& AnimBuilder::ambient(std::uint32_t word) {
  std::vector<std::uint8_t> p;
  le::put32(p, word);
  return sub(0x0601, p);
}

AnimBuilder& AnimBuilder::light(std::uint32_t kind, std::uint32_t id, std::uint32_t kinds,
                                const std::vector<ctl::Bytes>& controllers) {
  // Types go up in steps of two: kind 0 is 0x0603, kind 1 is 0x0605 and kind 2 is 0x0607.
  return sub(std::uint16_t(0x0603 + 2 * kind), with_controllers(id, kinds, controllers));
}

std::vector<std::uint8_t> AnimBuilder::body(std::optional<std::uint32_t> words) const {
  std::vector<std::uint8_t> out;
  le::put32(out, std::uint32_t(id_));
  le::put32(out, std::uint32_t(frames_));
  // Counts the sub-chunks with their headers, but not the three words written here.
  le::put32(out, words ? *words : std::uint32_t(subs_.size() / 4));
  le::put_bytes(out, subs_);
  return out;
}

QrsBuilder& QrsBuilder::anim(const AnimBuilder& a, std::optional<std::uint32_t> words) {
  // `words` reaches only the size inside the animation body; the outer chunk size still follows
  // the real bytes.
  return chunk(0x0700, a.body(words));
}

QrsBuilder& QrsBuilder::shadow(std::int32_t object, std::int32_t value) {
  std::vector<std::uint8_t> body;
  le::put32(body, std::uint32_t(object));
  le::put32(body, std::uint32_t(value));
  return chunk(0x1900, std::move(body));
}

QrsBuilder& QrsBuilder::eff(const QrsEffSpec& desc) {
  std::vector<std::uint8_t> body;
  le::put32(body, std::uint32_t(desc.object));
  le::put32(body, std::uint32_t(desc.texture));
  le::put16(body, desc.flags);
  le::put16(body, std::uint16_t(desc.param));
  le::put16(body, std::uint16_t(desc.spare));
  // An explicit count can differ from the number of frames, and the loop below still writes all of
  // them.
  le::put16(body, desc.count.value_or(std::uint16_t(desc.frames.size())));
  for (float f : desc.rect) le::put32(body, std::bit_cast<std::uint32_t>(f));
  le::put16(body, desc.width);
  le::put16(body, desc.height);
  for (const auto& [uv, level] : desc.frames) {
    le::put32(body, uv);
    le::put16(body, std::uint16_t(level));
    le::put16(body, 0);
  }
  return chunk(0x0E00, std::move(body));
}

QrsBuilder& QrsBuilder::hit(std::int32_t first, std::int32_t second, const std::vector<QrsHitGroup>& groups,
                            std::optional<std::uint16_t> count) {
  std::vector<std::uint8_t> body;
  le::put32(body, std::uint32_t(first));
  le::put32(body, std::uint32_t(second));
  le::put32(body, count.value_or(static_cast<std::uint16_t>(groups.size())));
  le::put32(body, 0);
  for (const QrsHitGroup& g : groups) {
    // Three vertices for each triangle unless the group overrides it; the triangles written stay
    // the same either way.
    const auto n = g.vertices.value_or(static_cast<std::uint32_t>(3 * g.triangles.size()));
    le::put32(body, n);
    le::put32(body, std::uint32_t(g.attribute));
    for (const auto& t : g.triangles)
      for (float v : t) le::put32(body, std::bit_cast<std::uint32_t>(v));
    // Reserves 36 zero bytes per triangle after all the group's triangles, so a group of two ends
    // in 72 zeros.
    body.resize(body.size() + 36 * g.triangles.size());
  }
  return chunk(0x0B00, std::move(body));
}

// Lays out the parts one after another in one of four shapes, chosen by the flags: silhouette,
// skinned on one node, skinned with weighted entries, or plain. It must see chunks_ as it stands
// before the model's own header is added.
std::vector<std::uint8_t> QrsBuilder::model_body(std::int32_t id, const QrsModelSpec& m) const {
  // Blocks are padded on the absolute file offset; every header and name entry is whole
  // words, so the chunk list's own offset decides the padding.
  const std::size_t base = chunks_.size() + 8;
  std::vector<std::uint8_t> out;
  auto pad4 = [&] {
    while ((base + out.size()) % 4) out.push_back(0);
  };
  // Up to version 0xFF only the low byte of the flags steers the layout, though the full value is
  // stored below. At version 0x92, flags 0x240 therefore leave out the normals but still write the
  // colours. Skinned wins when both 0x4 and 0x8 are set.
  const std::uint16_t flags = version_ <= 0xFF ? std::uint16_t(m.flags & 0xFF) : m.flags;
  const bool long_header = flags & 0x2, skinned = flags & 0x4, silhouette = !skinned && (flags & 0x8);
  le::put32(out, std::uint32_t(id));
  le::put32(out, fbits(m.scale));
  le::put16(out, m.flags);
  le::put16(out, std::uint16_t(m.parts.size()));
  le::put16(out, m.kept_a);
  le::put16(out, m.kept_b);
  le::put32(out, 0);
  for (const QrsModelPart& p : m.parts) {
    const std::uint32_t n = std::uint32_t(skinned && !p.entries.empty() ? 0 : p.positions.size());
    std::uint32_t vertices = n;
    if (skinned && !p.entries.empty()) {
      vertices = 0;
      // A vertex may be spread over several entries and is counted at the one marked last: three
      // entries with the mark on the second and third make two vertices.
      for (const auto& e : p.entries) vertices += e.last ? 1 : 0;
    }
    // An entry count of 0 selects the single-node shape below, so setting `node` on a part means
    // its entries are not written.
    const auto e_count = std::uint32_t(skinned && !p.node ? p.entries.size() : 0);
    // The long form comes before the shape tests, so it also applies to silhouette parts. A
    // silhouette part without it writes nothing here and starts with its own two counts.
    if (long_header) {
      le::put32(out, p.a);
      le::put32(out, p.b);
      le::put32(out, vertices);
      le::put32(out, 0);
      le::put32(out, e_count);
    } else if (skinned) {
      le::put32(out, p.b);
      le::put32(out, vertices);
      le::put32(out, e_count);
    } else if (!silhouette) {
      le::put32(out, p.a);
      le::put32(out, p.b);
      le::put32(out, n);
    }
    auto put_positions = [&](const auto& ps) {
      for (const auto& v : ps)
        for (std::int16_t c : v) le::put16(out, std::uint16_t(c));
      // Only positions are padded. Normals are written without padding, so the data after them
      // starts at the very next byte.
      pad4();
    };
    auto put_normals = [&](const auto& ns) {
      for (const auto& v : ns)
        for (std::int8_t c : v) le::put8(out, std::uint8_t(c));
    };
    if (silhouette) {
      le::put32(out, std::uint32_t(p.positions.size()));
      le::put32(out, std::uint32_t(p.index_count.value_or(std::int32_t(3 * p.triangles.size()))));
      // With no positions the part ends after its two counts, even if an index count was written.
      if (!p.positions.empty()) {
        put_positions(p.positions);
        for (const auto& t : p.triangles)
          for (std::uint32_t i : t) le::put32(out, i);
      }
    } else if (skinned && e_count == 0) {
      le::put32(out, p.node.value_or(0));
      put_positions(p.positions);
      put_normals(p.normals);
      for (std::uint32_t uv : p.uvs) le::put32(out, uv);
    } else if (skinned) {
      for (const auto& e : p.entries) {
        for (std::int16_t c : e.position) le::put16(out, std::uint16_t(c));
        // Node in the low 9 bits, the last mark in bit 9, weight in the top 6: node 5, last,
        // weight 32 gives 0x8205. Larger nodes and weights are cut to fit.
        le::put16(out, std::uint16_t((e.node & 0x1FF) | (e.last ? 0x200 : 0) | (e.weight & 0x3F) << 10));
      }
      // Normals need a second pass because they come after all the entries, one for each entry and
      // not one for each vertex.
      for (const auto& e : p.entries)
        for (std::int8_t c : e.normal) le::put8(out, std::uint8_t(c));
      for (std::uint32_t uv : p.uvs) le::put32(out, uv);
    } else {
      put_positions(p.positions);
      // These bits leave data out, so a flag value of 0 writes every array. The two higher ones
      // have an effect only above version 0xFF.
      if (!(flags & 0x40)) put_normals(p.normals);
      if (!(flags & 0x200))
        for (const auto& c : p.colours) le::put_bytes(out, c);
      if (!(flags & 0x400))
        for (std::uint32_t uv : p.uvs) le::put32(out, uv);
    }
  }
  return out;
}

// Writes its header itself because chunk would pad the body. The size is rounded up to whole words
// but no bytes are added: a 41-byte body is stored with size 11. The next chunk may then start off
// a word boundary, which is why model_body pads by the offset in the list and not by the body's
// own length.
std::int32_t QrsBuilder::model(const QrsModelSpec& desc) {
  const std::int32_t id = object(desc.name);
  auto body = model_body(id, desc);
  le::put32(chunks_, 0xCCCC0800);
  le::put32(chunks_, std::uint32_t((body.size() + 3) / 4));
  le::put_bytes(chunks_, body);
  return id;
}

}  // namespace tovel::test
