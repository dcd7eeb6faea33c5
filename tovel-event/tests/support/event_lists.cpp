#include "event_lists.h"

#include <variant>

#include "script_records.h"

namespace tovel::event::test {

const std::vector<std::string>& byte_class_texts() {
  static const std::vector<std::string> texts = {
      "",
      "Plain ASCII, with blanks # and a hash",
      "say \"hi\" \\ back\\slash",
      "\x88\x9f\x82\xa0\x83\x5c\x8e\x9a",     // kanji, kana, a trail byte that is a backslash
      "\xb1\xb2\xdf\xa1",                     // half-width kana
      "lead at the end \x81",                 // a lead byte with no byte after it
      "\x81\x20 lead before a blank, \x81\x7f before DEL, \x81\x22 before a quote",
      std::string("\x00\x01\x0a\x1b\x7f\x80\xa0\xfd\xfe\xff", 10),  // control and unused bytes
      "\xf0\x40\xf9\xfc user-defined rows",   // decode, but have no code back
      "\xed\x40\xfa\x40\x87\x90 duplicates",  // decode to characters whose code is another one
      "#W colour \x81\x99 and \x81\x40 wide blank",
  };
  return texts;
}

std::vector<ScriptEvent> generated_events(std::size_t count) {
  const auto& texts = byte_class_texts();
  const std::uint32_t modes[] = {0, 9, 10, 0xFFFFFFFF, 3, 0x10};
  std::vector<ScriptEvent> events;
  events.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    ScriptEvent e;
    e.number = static_cast<std::uint16_t>(i * 3 + (i % 2));
    e.label = texts[i % texts.size()];
    constexpr std::size_t kBlocks = 4;
    e.blocks.resize(kBlocks + (i % 5 == 0 ? 1 : 0));  // now and then an empty last block
    std::size_t n = 0;
    for (const LineRecord& r : seeded_records(static_cast<std::uint32_t>(i))) {
      ScriptBlock& block = e.blocks[n++ % kBlocks];
      if (const auto* c = std::get_if<ScriptCondition>(&r)) {
        if (c->kind % 7 == i % 7) e.conditions.push_back(*c);
        block.conditions.push_back(*c);
      } else if (const auto* s = std::get_if<ScriptSetting>(&r)) {
        block.settings.push_back(*s);
      } else {
        block.instructions.push_back(std::get<ScriptInstruction>(r));
      }
    }
    // Some events have no messages, some no parody, some both.
    const std::size_t records = i % 4;
    for (std::size_t m = 0; m < records; ++m) {
      ScriptMessage message;
      message.mode = modes[(i + m) % std::size(modes)];
      if ((i + m) % 3 == 1) message.name = texts[(i + m + 3) % texts.size()];
      if ((i + m) % 3 == 2) message.name = std::string();
      for (std::size_t l = 0; l < (i + m) % 4; ++l) message.lines.push_back(texts[(i + m + l) % texts.size()]);
      e.messages.push_back(message);
      if (i % 3 != 0) e.parody.push_back(message);
    }
    events.push_back(std::move(e));
  }
  return events;
}

}  // namespace tovel::event::test
