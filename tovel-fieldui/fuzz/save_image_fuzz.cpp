// A save image from outside (a card import brings any bytes) through a field UI's reset
// and its frames with the menu words its bytes pick, drawn into layers: at least thirty,
// and one a pad word (edges low, repeat high) of the bytes after the image, zero-padded.
// A PC card of the member its byte 8 names is read from it each frame. Every read goes
// through the image's checked accessors, and every frame returns.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tovel/battle/tables.h"
#include "tovel/desktop/layers.h"
#include "tovel/fieldui/pc_card.h"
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
  const std::size_t image_size = std::min(size, SaveData::kSize);
  std::vector<std::uint8_t> image(data, data + image_size);
  image.resize(SaveData::kSize, 0);
  const std::span<const std::uint8_t> pads(data + image_size, size - image_size);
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
  const std::int32_t frames = std::max<std::int32_t>(30, std::int32_t(std::min<std::size_t>((pads.size() + 3) / 4, 600)));
  const fieldui::PcSource member{1, byte(8), 0x1000000};
  for (std::int32_t frame = 0; frame < frames; ++frame) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t at = 4 * std::size_t(frame) + k;
      if (at < pads.size()) word |= std::uint32_t{pads[at]} << (8 * k);
    }
    pad.pressed = word & 0xFFFF;
    pad.repeat = word >> 16;
    desktop::Layers layers;
    state->run_and_render(pad, input, context, value, frame, &layers);
    state->events.clear();
    fieldui::FieldUiFrame card_frame;
    card_frame.context = &context;
    (void)fieldui::pc_card(member, card_frame, 0x1000000, {});
  }
  return 0;
}
