// A save image from outside (a card import brings any bytes) through a field UI's reset
// and thirty idle frames: every read goes through the image's checked accessors, and
// every frame returns.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tovel/battle/tables.h"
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
  return fieldui::FieldUiState::construct(fieldui::personal_set_up({f, d, b, n, tables}, 1), {}, {}, 1);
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
  for (std::int32_t frame = 0; frame < 30; ++frame) {
    state->run_and_render(pad, input, context, value, frame, nullptr);
    state->events.clear();
  }
  return 0;
}
