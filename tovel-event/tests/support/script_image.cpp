#include "script_image.h"

#include <algorithm>

#include "elf_builder.h"
#include "tovel/data/fatal.h"
#include "tovel/event/vocab.h"

namespace tovel::test {
namespace {

void put_u16(std::vector<std::uint16_t>& w, std::span<const std::uint16_t> words) { w.insert(w.end(), words.begin(), words.end()); }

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

struct Writer {
  std::uint32_t base;
  std::vector<std::uint8_t> data;

  std::uint32_t here() const { return base + static_cast<std::uint32_t>(data.size()); }
  void align(std::uint32_t n) {
    while (data.size() % n) data.push_back(0);
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void set_u32(std::uint32_t address, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data[address - base + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::uint32_t cstr(std::string_view s) {
    const std::uint32_t at = here();
    data.insert(data.end(), s.begin(), s.end());
    data.push_back(0);
    return at;
  }
};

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
    i += (b < 0x20 || b >= 0x80) ? 2 : 1;
  }
  return i == line.size() && line.size() <= 256;
}

}  // namespace

std::vector<event::ScriptEvent> as_console_holds(std::uint8_t volume_code, std::vector<event::ScriptEvent> events) {
  // Names and labels are zero-ended strings there.
  auto cut = [](std::string& s, std::size_t most) { s = s.substr(0, std::min(s.find('\0'), most)); };
  for (auto& e : events) {
    cut(e.label, 512);
    for (auto& b : e.blocks)
      std::erase_if(b.instructions, [&](const event::ScriptInstruction& i) { return !has_opcode(volume_code, i.type); });
    for (auto* list : {&e.messages, &e.parody}) {
      for (auto& m : *list) {
        if (m.name) cut(*m.name, 128);
        std::vector<std::string> kept;
        for (auto& line : m.lines)
          if (steps_whole(line)) kept.push_back(std::move(line));
        m = event::make_message(m.mode, std::move(m.name), kept);
      }
      while (!list->empty() && list->back().mode == 0 && !list->back().name && list->back().lines.empty())
        list->pop_back();
    }
  }
  return events;
}

std::vector<std::uint16_t> encode_event(std::uint8_t volume_code, const event::ScriptEvent& e) {
  std::vector<std::uint16_t> w;
  auto conditions = [&](std::span<const event::ScriptCondition> list) {
    for (const auto& c : list) {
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
  ScriptImage image;
  image.base = base;
  Writer w{base, {}};
  // Pages first: ten of events, ten of each message table, each 4-aligned.
  std::array<std::uint32_t, 10> pages[3];
  for (std::uint32_t p = 0; p < 10; ++p) {
    const bool used = std::any_of(events.begin(), events.end(), [&](const ImageEvent& e) { return e.number / 50 == p; });
    if (!used) {
      pages[0][p] = pages[1][p] = pages[2][p] = 0;
      continue;
    }
    pages[0][p] = w.here();
    w.data.resize(w.data.size() + 400, 0);
    for (int t = 1; t < 3; ++t) {
      pages[t][p] = w.here();
      w.data.resize(w.data.size() + 200, 0);
    }
  }
  image.event_pages = pages[0];
  image.first_pages = pages[1];
  image.second_pages = pages[2];

  for (const ImageEvent& e : events) {
    w.align(4);
    const std::uint32_t code = w.here();
    image.code_addresses.push_back(code);
    for (const std::uint16_t word : e.words) {
      w.data.push_back(static_cast<std::uint8_t>(word));
      w.data.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    w.set_u32(pages[0][e.number / 50] + 8 * (e.number % 50), code);
  }
  w.align(4);
  const std::uint32_t last_code = image.code_addresses.empty() ? w.here() : image.code_addresses.back();
  for (const ImageEvent& e : events) {
    if (e.label.empty()) continue;
    w.set_u32(pages[0][e.number / 50] + 8 * (e.number % 50) + 4, w.cstr(e.label));
  }
  // Names and lines, then the lists back to back, so that each list ends where the next begins.
  struct Placed {
    std::uint32_t mode, name, lines;
  };
  std::vector<std::vector<Placed>> placed;
  for (const ImageEvent& e : events) {
    for (const auto* list : {&e.messages, &e.parody}) {
      std::vector<Placed> records;
      for (const auto& m : *list) {
        Placed r{m.mode, 0, 0};
        if (m.name) r.name = w.cstr(*m.name);
        if (!m.lines.empty()) {
          r.lines = w.here();
          // Always three strings: the reader steps over the first two whatever they hold.
          for (std::size_t k = 0; k < 3; ++k) w.cstr(k < m.lines.size() ? std::string_view(m.lines[k]) : "");
        }
        records.push_back(r);
      }
      placed.push_back(std::move(records));
    }
  }
  w.align(4);
  std::size_t k = 0;
  for (const ImageEvent& e : events) {
    for (int t = 1; t < 3; ++t, ++k) {
      if (placed[k].empty()) continue;
      w.set_u32(pages[t][e.number / 50] + 4 * (e.number % 50), w.here());
      for (const Placed& r : placed[k]) {
        w.u32(r.mode);
        w.u32(r.name);
        w.u32(r.lines);
      }
    }
  }
  const std::size_t wanted = last_code - base + 0x10000;
  if (w.data.size() < wanted) w.data.resize(wanted, 0);
  image.data = std::move(w.data);
  return image;
}

std::vector<std::uint8_t> script_elf(const ScriptImage& image, std::uint32_t tables) {
  Writer t{tables, {}};
  for (const auto* pages : {&image.event_pages, &image.first_pages, &image.second_pages})
    for (const std::uint32_t p : *pages) t.u32(p);
  ElfBuilder elf;
  const auto a = elf.add_section(".tables", tables, t.data, elf::kShfAlloc | elf::kShfWrite);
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

InterpreterOptions in_fixture(InterpreterOptions options, const ScriptImage& image) {
  options.event_pages = image.event_pages;
  options.message_pages_first = image.first_pages;
  options.message_pages_second = image.second_pages;
  options.scripts_address = image.base;
  options.scripts = image.data;
  return options;
}

}  // namespace tovel::test
