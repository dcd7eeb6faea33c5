// Any typed line through the console's commands on a save image: every line gets an
// answer, and no write lands outside the image (the sanitizers watch the accessors).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "tovel/data/savedata.h"
#include "tovel/game/session_console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tovel::SaveData save = tovel::SaveData::zeroed();
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> words = tovel::session_console_words(line);
  if (words.empty()) return 0;
  if (tovel::console_save_command(save, words).empty()) std::abort();
  return 0;
}
