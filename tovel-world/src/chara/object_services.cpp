// The characters' object services the world builds ambient objects with.
#include <fmt/format.h>

#include "tovel/data/error.h"
#include "tovel/data/qrs.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/area_objects.h"
#include "tovel/world/chara/body.h"

namespace tovel::world {
namespace {

constexpr std::uint16_t kMarkerChunk = 0x0E00;

class BodyObjects final : public ObjectServices {
 public:
  Made<std::shared_ptr<const chara::Body>> object_body(const QrsShare& file, std::int32_t object,
                                                       std::span<const std::string> clips,
                                                       std::uint8_t sqrt_sel) override {
    if (!file) return std::unexpected(fmt::format("no model file for object {}", object));
    auto body = chara::object_body(file, object, clips, sqrt_sel);
    if (!body) return std::unexpected(std::move(body.error()));
    return std::make_shared<const chara::Body>(std::move(*body));
  }

  std::optional<std::uint16_t> dummy_chunk_word(const QrsShare& file, std::string_view object) override {
    if (!file) return std::nullopt;
    const std::optional<std::int32_t> id = file->object_index(object);
    if (!id) return std::nullopt;
    const std::span<const std::uint8_t> bytes = file->index.bytes;
    for (const qrs::QrsChunk& c : qrs::scan_chunks(file->index).chunks) {
      if (c.in_stream || c.type() != kMarkerChunk) continue;
      const auto owner = read_u32_at(bytes, static_cast<std::size_t>(c.offset + 8));
      if (!owner || static_cast<std::int32_t>(*owner) != *id) continue;
      const auto word = read_u16_at(bytes, static_cast<std::size_t>(c.offset + 22));
      return word ? std::optional<std::uint16_t>(*word) : std::nullopt;
    }
    return std::nullopt;
  }
};

}  // namespace

std::unique_ptr<ObjectServices> make_object_services() { return std::make_unique<BodyObjects>(); }

}  // namespace tovel::world
