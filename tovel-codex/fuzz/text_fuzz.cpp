// Game texts, search tokens and the console's ASCII form on arbitrary bytes (seeds:
// names with escapes, full-width forms and private-use codes in corpus/text_fuzz). The
// results stay within a few times the input and keep their invariants, and a short
// text reads the same by the short step as by the long one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tovel/codex/page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const tovel::codex::GameText parsed = tovel::codex::GameText::parse(text);
  std::size_t total = 0;
  const auto runs = parsed.runs();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].text.empty()) std::abort();
    if (i > 0 && runs[i].colour == runs[i - 1].colour) std::abort();
    total += runs[i].text.size();
  }
  if (total != parsed.flat().size()) std::abort();
  // The longest growth is "#0" (two bytes) into "Coryl"; a bad byte becomes U+FFFD.
  if (total > 3 * size) std::abort();
  // A short text is read by a step of its own; after 40 plain bytes the long step reads
  // it, and gives the same runs after the plain one.
  if (size <= 32) {
    const std::string plain(40, 'z');
    tovel::codex::GameText expected;
    expected.push(plain, tovel::codex::kDefaultColour);
    for (std::size_t i = 0; i < runs.size(); ++i) expected.push(runs[i].text, runs[i].colour);
    if (tovel::codex::GameText::parse(plain + std::string(text)) != expected) std::abort();
  }
  const std::string ascii = tovel::codex::console_text(parsed);
  for (const char c : ascii)
    if (static_cast<unsigned char>(c) >= 0x80) std::abort();
  if (ascii.size() > total) std::abort();
  (void)tovel::codex::spans_blank(parsed);
  std::size_t token_bytes = 0;
  for (const auto& token : tovel::codex::search_tokens(text)) {
    if (token.empty()) std::abort();
    token_bytes += token.size();
  }
  if (token_bytes > 9 * size) std::abort();
  return 0;
}
