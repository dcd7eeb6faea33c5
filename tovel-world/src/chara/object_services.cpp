// The characters' object services the world builds ambient objects with.
#include <fmt/format.h>

#include "tovel/desktop/qrs_file.h"
#include "tovel/world/area_objects.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/chara/query.h"

namespace tovel::world {
namespace {

// Adds no fields of its own, so an answer depends on the arguments and not on earlier calls.
class BodyObjects final : public ObjectServices {
 public:
  Made<std::shared_ptr<const chara::Body>> object_body(const QrsShare& file, std::int32_t object,
                                                       std::span<const std::string> clips,
                                                       std::uint8_t sqrt_sel) override {
    // Tested before the file reaches the builder, so a null share comes back as an error text.
    if (!file) return std::unexpected(fmt::format("no model file for object {}", object));
    auto body = chara::object_body(file, object, clips, sqrt_sel);
    if (!body) return std::unexpected(std::move(body.error()));
    // The finished body is moved into shared, read-only storage, so several objects can hold it
    // without copying it.
    return std::make_shared<const chara::Body>(std::move(*body));
  }

  // A null share gives an empty result here, where object_body reports an error.
  std::optional<std::uint16_t> dummy_chunk_word(const QrsShare& file, std::string_view object) override {
    return file ? chara::dummy_chunk_word(*file, object) : std::nullopt;
  }
};

}  // namespace

std::unique_ptr<ObjectServices> make_object_services() { return std::make_unique<BodyObjects>(); }

}  // namespace tovel::world
