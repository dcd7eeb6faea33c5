// The console's gate words on arbitrary text against a small keyword list (seeds: names,
// ids, spaced and cased forms in corpus/gate_fuzz). Any answer names keywords of the
// right positions, and a long text costs no more than the longest name allows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "tovel/codex/keywords.h"

namespace {

std::vector<tovel::codex::CodexKeyword> gate_keywords() {
  using tovel::codex::GameText;
  const struct {
    const char* name;
    std::int32_t id;
    std::uint8_t position;
  } kWords[] = {{"Hidden", 1, 0}, {"Old Gate", 6, 0}, {"10", 40, 0}, {"Holy", 2, 1},  {"Deep  Blue", 3, 1},
                {"20", 41, 1},    {"Ground", 4, 2},   {"ground", 8, 2}, {"Snow", 5, 2}, {" #YSun#R ", 9, 2}};
  std::vector<tovel::codex::CodexKeyword> out;
  for (const auto& w : kWords) out.push_back({GameText::parse(w.name), {}, w.id, 0, w.position, 1});
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<tovel::codex::CodexKeyword> keywords = gate_keywords();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto ids = tovel::codex::gate_words(keywords, text);
  if (!ids) return 0;
  for (std::size_t p = 0; p < 3; ++p) {
    const tovel::codex::CodexKeyword* first = nullptr;
    for (const auto& k : keywords)
      if (k.id == (*ids)[p]) {
        first = &k;
        break;
      }
    // Numbers name the first keyword of the id; names may pick a later one of another
    // position, but never a keyword of the wrong position.
    bool at_position = false;
    for (const auto& k : keywords) at_position = at_position || (k.id == (*ids)[p] && k.position == p);
    if (first == nullptr || !at_position) std::abort();
  }
  return 0;
}
