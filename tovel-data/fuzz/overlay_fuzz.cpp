// Overlay module files from a disc: the header, the loaded bytes, the image built from
// them and texts read out of it must end with a value or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovel/data/overlay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto module = tovel::OverlayModule::parse(std::vector<std::uint8_t>(data, data + size));
  if (!module) return 0;
  (void)module->loaded();
  // Against a section that holds the text and data where the header says they start.
  tovel::OverlayPlacement placement{"gcmn", module->base, module->end(), module->text_start(),
                                    module->text_size + module->data_size, module->bss_size};
  (void)tovel::check_placement(*module, placement);
  auto image = tovel::ExeImage::add_overlay({}, *module);
  for (std::uint32_t at : {module->text_start(), module->data_start(), module->bss_start(), module->ctor_start})
    (void)tovel::exe::string_at(image, at);
  return 0;
}
