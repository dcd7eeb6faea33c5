#include "manifest_scripts.h"

#include <fmt/format.h>

#include "tovel/data/fatal.h"

namespace tovel::test {
namespace {

// The words' heads: a condition is its kind plus 1, a setting its id plus 2 after the
// setting mark, an instruction its opcode; 0 ends a list, 0xFFFF the event.
constexpr std::uint16_t kWordsEnd = 0xFFFF, kSetting = 0xFFFE;
constexpr std::uint16_t kEventDone = 1, kPhase = 3, kInTown = 7, kStatusCondition = 10, kNoActive = 30;
constexpr std::uint16_t kSetBlockDone = 2 + 0, kSetPhase = 2 + 1;
constexpr std::uint16_t kEndEvent = 1, kSetBlock = 2, kWait = 5, kMessage = 6, kInfo = 8;
// 99 is the noise, with its level from volume 2 on (volume 1's has no words); 168 the
// moggle's mail, which volume 1's interpreter does not know.
constexpr std::uint16_t kNoise = 99, kMoggleMail = 168;

std::vector<std::uint16_t> noise(Volume v, std::uint16_t level) {
  if (v.index() == 0) return {kNoise};
  return {kNoise, level};
}

void append(std::vector<std::uint16_t>& to, std::initializer_list<std::uint16_t> words) { to.insert(to.end(), words); }
void append(std::vector<std::uint16_t>& to, const std::vector<std::uint16_t>& words) {
  to.insert(to.end(), words.begin(), words.end());
}

}  // namespace

std::vector<LaidEvent> manifest_events(Volume v, const HelpEventLines* help) {
  const auto n = static_cast<std::uint16_t>(v.index() + 1);
  const bool mail = v.index() >= 1;
  std::vector<LaidEvent> out;

  // The opening: a start condition, a block with settings and its own conditions that
  // talks, and a block that ends it.
  LaidEvent opening{.number = 0, .label = fmt::format("opening v{}", n)};
  auto& w = opening.words;
  append(w, {kPhase, 1, 2, 0});
  append(w, {kSetting, kSetPhase, 3, 0, kSetting, kSetBlockDone, 1});
  append(w, {kInTown, static_cast<std::uint16_t>(10 + n), 0});
  append(w, {kWait, 30});
  append(w, noise(v, 2));
  if (mail) append(w, {kMoggleMail});
  append(w, {kMessage, 0, kMessage, 1, 0});
  append(w, {0, kEndEvent, 0, 0, kWordsEnd});
  opening.messages = {{1, "Moggle", {fmt::format("Welcome to volume {}.", n), "The second line."}},
                      {0, std::nullopt, {"A line without a name."}},
                      {3, "", {"Hm\x81\x40hm", "", "third"}}};
  opening.parody = {{1, "Moggle", {fmt::format("Parody of volume {}.", n)}}};
  out.push_back(std::move(opening));

  // The help events never start (each waits on itself being done); the field menus read
  // their two message lists.
  if (help) {
    for (std::uint16_t i = 0; i < 3; ++i) {
      const auto number = static_cast<std::uint16_t>(2 + i);
      LaidEvent e{.number = number, .label = fmt::format("help {}", number)};
      append(e.words, {kEventDone, number, 0});
      append(e.words, {0});
      append(e.words, {kEndEvent, 1, 0, kWordsEnd});
      for (const std::string& line : (*help)[i]) {
        e.messages.push_back({0, std::nullopt, {line}});
        e.parody.push_back({0, std::nullopt, {line}});
      }
      out.push_back(std::move(e));
    }
  }

  // Three blocks, the middle one guarded, the last with a setting; no messages.
  LaidEvent walk{.number = 7, .label = "walk"};
  append(walk.words, {kEventDone, 0, 0});
  append(walk.words, {0, kSetBlock, 1, 0});
  append(walk.words, {kStatusCondition, 4, 100, 3, kNoActive, 0, kInfo, 2});
  append(walk.words, noise(v, 0));
  append(walk.words, {0});
  append(walk.words, {kSetting, kSetBlockDone, 2, 0});
  append(walk.words, noise(v, 7));
  append(walk.words, {kEndEvent, 1, 0, kWordsEnd});
  out.push_back(std::move(walk));

  // On the second and fifth pages, without a label; one with the parody's list alone.
  LaidEvent late{.number = 51};
  append(late.words, {0, 0});
  append(late.words, noise(v, 1));
  if (mail) append(late.words, {kMoggleMail});
  append(late.words, {kMessage, 0, 0, kWordsEnd});
  late.messages = {{2, "Elder", {"Long ago...", fmt::format("...volume {} began.", n)}}};
  out.push_back(std::move(late));

  LaidEvent last{.number = static_cast<std::uint16_t>(240 + n), .label = "last"};
  append(last.words, {kEventDone, 51, 0});
  append(last.words, {0});
  append(last.words, noise(v, 3));
  append(last.words, {kEndEvent, 2, 0, kWordsEnd});
  last.parody = {{0, "Elder", {"Only in the parody."}}};
  out.push_back(std::move(last));
  return out;
}

ManifestInterpreter manifest_interpreter(Volume v, std::uint32_t base, const HelpEventLines* help) {
  constexpr std::uint32_t kCases[] = {168, 169, 170, 170};
  ManifestInterpreter m;
  m.base = base;
  // Code first, its tables 16 KiB on, the scripts 16 KiB past them.
  InterpreterOptions& o = m.options;
  o.code_base = base;
  o.data_base = base + 0x4000;
  o.cases = kCases[v.index()];
  o.case_169_returns = v.index() == 2;
  const std::vector<LaidEvent> events = manifest_events(v, help);
  o = in_fixture(o, lay_out_scripts(base + 0x8000, events));
  m.fixture = interpreter_fixture(o);
  if (4 * m.fixture.code.size() > 0x4000 || 4 * m.fixture.data.size() > 0x4000)
    fatal("manifest disc: the event interpreter outgrew its room");
  m.end = o.scripts_address + static_cast<std::uint32_t>(o.scripts.size());
  return m;
}

}  // namespace tovel::test
