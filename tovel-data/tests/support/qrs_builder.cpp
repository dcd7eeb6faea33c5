#include "qrs_builder.h"

#include <algorithm>

#include "tovel/data/bytes.h"

namespace tovel::test {
namespace {

void put_name(std::vector<std::uint8_t>& out, std::string_view name, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < name.size() ? std::uint8_t(name[i]) : 0);
}

}  // namespace

QrsBuilder::QrsBuilder(std::string name, std::uint16_t version) : name_(std::move(name)), version_(version) {}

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

QrsBuilder& QrsBuilder::chunk(std::uint16_t type, std::vector<std::uint8_t> body, std::optional<std::uint32_t> size_words,
                              std::uint16_t marker) {
  while (body.size() % 4) body.push_back(0);
  le::put32(chunks_, std::uint32_t(marker) << 16 | type);
  le::put32(chunks_, size_words ? *size_words : std::uint32_t(body.size() / 4));
  le::put_bytes(chunks_, body);
  return *this;
}

QrsBuilder& QrsBuilder::raw(std::span<const std::uint8_t> bytes) {
  le::put_bytes(chunks_, bytes);
  return *this;
}

std::int32_t QrsBuilder::palette(std::string_view stem, const std::vector<QrsColour>& entries) {
  const std::int32_t id = object("CLT_" + std::string(stem));
  std::vector<std::uint8_t> body;
  le::put32(body, std::uint32_t(id));
  if (version_ >= 0x92) le::put32(body, 0);
  le::put32(body, 0);  // kept byte and three unread
  le::put32(body, 0);  // two kept i16
  le::put32(body, std::uint32_t(entries.size()));
  for (const auto& e : entries) le::put_bytes(body, e);
  chunk(0x0400, std::move(body));
  return id;
}

std::pair<std::int32_t, std::int32_t> QrsBuilder::texture(const QrsTextureSpec& desc) {
  const std::int32_t id = object("TEX_" + desc.stem);
  std::int32_t clut = 0;
  if (!desc.palette.empty()) clut = palette(desc.stem, desc.palette);
  std::vector<std::uint8_t> body;
  le::put32(body, std::uint32_t(id));
  le::put32(body, std::uint32_t(desc.palette_id.value_or(clut)));
  if (version_ >= 0x92) le::put32(body, 0);
  const std::size_t levels = std::max<std::size_t>(desc.levels.size(), 1);
  le::put8(body, 0);
  le::put8(body, desc.psm);
  le::put8(body, std::uint8_t(levels - 1));
  le::put8(body, 0);
  le::put8(body, desc.width_log2);
  le::put8(body, desc.height_log2);
  le::put16(body, 0);
  for (std::size_t i = 0; i < levels; ++i) {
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
  return texture({std::string(stem), 0x13, w_log2, h_log2, {std::move(pixels)}, std::move(palette), std::nullopt});
}

std::pair<std::int32_t, std::int32_t> QrsBuilder::indexed4(std::string_view stem, std::uint8_t w_log2,
                                                           std::uint8_t h_log2, const std::vector<std::uint8_t>& indices,
                                                           std::vector<QrsColour> palette) {
  std::vector<std::uint8_t> packed((indices.size() + 1) / 2, 0);
  for (std::size_t i = 0; i < indices.size(); ++i)
    packed[i / 2] |= std::uint8_t((indices[i] & 0x0F) << ((i & 1) ? 4 : 0));
  return texture({std::string(stem), 0x14, w_log2, h_log2, {std::move(packed)}, std::move(palette), std::nullopt});
}

std::vector<std::uint8_t> QrsBuilder::build() const {
  std::vector<std::uint8_t> out;
  le::put32(out, 0xCCCC0001);
  le::put32(out, std::uint32_t(12 + header_list_.size()));
  out.insert(out.end(), {'Q', 'R', 'S', 'F'});
  put_name(out, name_, 32);
  le::put16(out, version_);
  le::put16(out, 0);
  le::put32(out, 0);
  le::put32(out, std::uint32_t(header_list_.size()));
  for (std::uint32_t v : header_list_) le::put32(out, v);
  le::put32(out, 0xCCCC0002);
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
