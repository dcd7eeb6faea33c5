// A save image from outside (a card import brings any bytes) through a field UI's reset
// and thirty frames with the menu words its bytes pick, drawn into layers: every read goes through the image's checked accessors, and
// every frame returns.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tovel/battle/tables.h"
#include "tovel/desktop/layers.h"
#include "tovel/fieldui/state.h"

namespace {

using namespace tovel;

// The smallest groups the personal set-up accepts.
std::unique_ptr<fieldui::FieldUiState> small_state() {
  static const FieldUi f = [] {
    FieldUi g;
    g.party_in_info = {{"in"}, {"full"}};
    g.breeding_help = {{"none"}, {"feed"}};
    g.category_order.assign(15, fieldui::CategoryRows{10, 40});
    g.elements.resize(4);
    return g;
  }();
  static const DtMenu d;
  static const Battle b;
  static const NewGame n;
  static const auto tables =
      std::make_shared<const battle::Tables>(battle::Tables::build(battle::TableSources::blank(), 1));
  // A font whose colour table has the table's 24 entries: the cover and banner read it.
  static const std::vector<Rgba> colours(24, Rgba{64, 96, 128, 128});
  desktop::KanjiFont font;
  font.colours = colours;
  return fieldui::FieldUiState::construct(fieldui::personal_set_up({f, d, b, n, tables}, 1), {}, font, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> image(data, data + size);
  image.resize(SaveData::kSize, 0);
  auto save = SaveData::from_bytes(image);
  if (!save) return 0;
  auto context = desktop::SaveContext::from_data(std::make_unique<SaveData>(std::move(*save)));
  auto state = small_state();
  std::uint64_t value = size;
  const std::int32_t rows[3] = {0, size > 0 ? data[0] % 20 : -1, -1};
  const std::int32_t town = size > 1 ? data[1] % 6 : 0;
  state->reset(context, value, std::span<const std::int32_t, 3>(rows), true, town);
  fieldui::HostInput input;
  input.party[0] = fieldui::CharaView{.reference = 0x1000000};
  PadFrame pad;
  // The menu words from the image's next bytes: any id (past the table too), the cover
  // and its colour, the noise mode and a banner.
  auto byte = [&](std::size_t i) { return i < size ? data[i] : std::uint8_t{0}; };
  fieldui::MenuController& ctrl = state->ctrl;
  ctrl.requested = byte(2) == 255 ? fieldui::kNoMenu : fieldui::MenuId(byte(2) % 100);
  ctrl.cover_state = std::int16_t(byte(3) % 5);
  ctrl.levels.cover_colour = std::int8_t(byte(4));
  ctrl.noise = std::int16_t(byte(5) % 7);
  ctrl.dim_state = std::int16_t(byte(6) % 5);
  if (byte(7) & 1) state->start_banner(byte(7) >> 1 & 3, 4, byte(7) >> 3 & 1);
  for (std::int32_t frame = 0; frame < 30; ++frame) {
    desktop::Layers layers;
    state->run_and_render(pad, input, context, value, frame, &layers);
    state->events.clear();
  }
  return 0;
}
