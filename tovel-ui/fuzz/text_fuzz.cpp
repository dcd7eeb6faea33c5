// Players' folder and file names reach the text code as any bytes: wrapping, cutting
// and measuring them must never read past them or loop.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tovel/ui/fonts.h"
#include "tovel/ui/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tovel::ui::FontBook* book = [] {
    auto* b = new tovel::ui::FontBook();
    (void)tovel::ui::add_embedded_fonts(*b);
    return b;
  }();
  if (size < 1) return 0;
  float width = float(data[0]);
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  tovel::ui::FixedAdvanceMeasure fixed;
  for (const tovel::ui::TextMeasure* m : {static_cast<const tovel::ui::TextMeasure*>(&fixed),
                                          static_cast<const tovel::ui::TextMeasure*>(book)}) {
    (void)tovel::ui::wrap_text(*m, text, 16, tovel::ui::FontWeight::Regular, width);
    (void)tovel::ui::ellipsize(*m, text, 13, tovel::ui::FontWeight::SemiBold, width);
  }
  return 0;
}
