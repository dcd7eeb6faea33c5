/*
 * Builds script images for tests out of ScriptEvent values. as_console_holds trims events to what
 * the encoded form can carry, which is what a test should expect to read back; image_event encodes
 * one event and script_image lays a list of them out from a base address. script_elf wraps the
 * result in an ELF file, and image_tables describes where its page tables lie, so both need the
 * same tables address.
 */
#include "script_image.h"

#include <algorithm>

#include "elf_builder.h"
#include "tovel/data/fatal.h"
#include "tovel/event/vocab.h"

namespace tovel::test {
namespace {

void put_u16(std::vector<std::uint16_t>& w, std::span<const std::uint16_t> words) { w.insert(w.end(), words.begin(), words.end()); }

// Types 98 and 99 share opcode 99, so the volume code alone tells them apart. Adding 1 keeps type
// 0 off the word 0 that ends a block. Types 100 to 133 stand for themselves, and from 134 on the
// shift is back: 133 stays 133 but 134 becomes 135.
std::uint16_t opcode_of(std::uint8_t volume_code, std::uint16_t type) {
  if (type <= 97) return static_cast<std::uint16_t>(type + 1);
  if (type == 98) return 99;
  if (type == 99) {
    if (volume_code == 0) fatal("script image: noise has no opcode in volume code 0");
    return 99;
  }
  if (type <= 133) return type;
  if (type <= 166) return static_cast<std::uint16_t>(type + 1);
  return static_cast<std::uint16_t>(type + 1);  // 167 -> 168, 168 -> 169
}

// Must agree with opcode_of: it filters out types that would otherwise meet the fatal there or be
// written with an opcode that means another type.
bool has_opcode(std::uint8_t volume_code, std::uint16_t type) {
  if (type == 98) return volume_code == 0;
  if (type == 99 || type == 167) return volume_code != 0;
  if (type == 168) return volume_code >= 2;
  return true;
}

// Whether stepping over the line, a control or lead byte with the byte after it, ends at its end.
bool steps_whole(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size()) {
    const auto b = static_cast<std::uint8_t>(line[i]);
    if (b == 0) return false;
    // A two-byte step may overshoot: for "a" followed by a lone 0x81, i goes 1, 3 and misses the
    // size of 2.
    i += (b < 0x20 || b >= 0x80) ? 2 : 1;
  }
  return i == line.size() && line.size() <= 256;
}

}  // namespace

std::vector<event::ScriptEvent> as_console_holds(std::uint8_t volume_code, std::vector<event::ScriptEvent> events) {
  // Names and labels are zero-ended strings there.
  auto cut = [](std::string& s, std::size_t most) { s = s.substr(0, std::min(s.find('\0'), most)); };
  for (auto& e : events) {
    // find answers npos when there is no zero byte, and min then picks the length limit.
    cut(e.label, 512);
    for (auto& b : e.blocks)
      std::erase_if(b.instructions, [&](const event::ScriptInstruction& i) { return !has_opcode(volume_code, i.type); });
    for (auto* list : {&e.messages, &e.parody}) {
      for (auto& m : *list) {
        if (m.name) cut(*m.name, 128);
        std::vector<std::string> kept;
        for (auto& line : m.lines)
          if (steps_whole(line)) kept.push_back(std::move(line));
        // Rebuilt from the surviving lines only; a line that does not step whole is dropped
        // entirely, not shortened.
        m = event::make_message(m.mode, std::move(m.name), kept);
      }
      // Runs after the line filter, which can itself empty a message. Only trailing ones go, so
      // the others keep their index.
      while (!list->empty() && list->back().mode == 0 && !list->back().name && list->back().lines.empty())
        list->pop_back();
    }
  }
  return events;
}

// An event without conditions and with one empty block encodes as 0, 0, 0, 0xFFFF: end of event
// conditions, of block conditions, of instructions, then of the event.
std::vector<std::uint16_t> encode_event(std::uint8_t volume_code, const event::ScriptEvent& e) {
  std::vector<std::uint16_t> w;
  auto conditions = [&](std::span<const event::ScriptCondition> list) {
    for (const auto& c : list) {
      // The shift keeps kind 0 apart from the 0 that ends the list.
      w.push_back(static_cast<std::uint16_t>(c.kind + 1));
      put_u16(w, c.fields());
    }
    w.push_back(0);
  };
  conditions(e.conditions);
  for (const auto& b : e.blocks) {
    for (const auto& s : b.settings) {
      w.push_back(0xFFFE);
      w.push_back(static_cast<std::uint16_t>(s.id + 2));
      put_u16(w, s.fields());
    }
    conditions(b.conditions);
    for (const auto& i : b.instructions) {
      w.push_back(opcode_of(volume_code, i.type));
      put_u16(w, i.fields());
    }
    w.push_back(0);
  }
  w.push_back(0xFFFF);
  return w;
}

ImageEvent image_event(std::uint8_t volume_code, const event::ScriptEvent& e) {
  return {e.number, encode_event(volume_code, e), e.label, e.messages, e.parody};
}

ScriptImage script_image(std::uint32_t base, std::span<const ImageEvent> events) {
  auto laid = [](const std::vector<event::ScriptMessage>& list) {
    std::vector<LaidMessage> out;
    for (const auto& m : list) out.push_back({m.mode, m.name, m.lines});
    return out;
  };
  std::vector<LaidEvent> out;
  for (const ImageEvent& e : events) out.push_back({e.number, e.words, e.label, laid(e.messages), laid(e.parody)});
  return lay_out_scripts(base, out);
}

std::vector<std::uint8_t> script_elf(const ScriptImage& image, std::uint32_t tables) {
  std::vector<std::uint8_t> t;
  // Writes little-endian words, the three page lists back to back. The offsets 40 and 80 in
  // image_tables fit only if each of the first two lists has ten entries.
  for (const auto* pages : {&image.event_pages, &image.first_pages, &image.second_pages})
    for (const std::uint32_t p : *pages)
      for (int i = 0; i < 4; ++i) t.push_back(static_cast<std::uint8_t>(p >> (8 * i)));
  ElfBuilder elf;
  const auto a = elf.add_section(".tables", tables, t, elf::kShfAlloc | elf::kShfWrite);
  const auto b = elf.add_section(".scripts", image.base, image.data, elf::kShfAlloc | elf::kShfWrite);
  elf.add_segment({a});
  elf.add_segment({b});
  elf.strip();
  return elf.build();
}

event::official::EventTables image_tables(std::uint32_t tables, std::uint8_t variant) {
  event::official::EventTables t;
  t.event_table = tables;
  t.messages_first = tables + 40;
  t.messages_second = tables + 80;
  t.variant = variant;
  return t;
}

}  // namespace tovel::test
