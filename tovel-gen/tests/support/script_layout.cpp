/*
 * Builds a script region in one forward pass over a growing byte buffer. The page tables are
 * reserved first as zeros, then come code, labels, message strings and message lists, and each
 * slot is patched once the address of its target is known. Pointers are absolute, counted from the
 * base, while alignment is kept on buffer offsets, so the base itself must be a multiple of 4.
 * in_fixture hands the finished region and its page tables to the interpreter options.
 */
#include "script_layout.h"

#include <algorithm>
#include <string_view>

namespace tovel::test {
namespace {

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
  // Patches a word already in the buffer. The address is absolute: with a base of 0x500000,
  // address 0x500018 is offset 24.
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

}  // namespace

ScriptImage lay_out_scripts(std::uint32_t base, std::span<const LaidEvent> events) {
  ScriptImage image;
  image.base = base;
  Writer w{base, {}};
  // Pages first: ten of events, ten of each message table, each 4-aligned.
  std::array<std::uint32_t, 10> pages[3];
  for (std::uint32_t p = 0; p < 10; ++p) {
    // Numbers must stay below 500, as there are ten pages of 50 events. A page without events
    // keeps null pointers.
    const bool used = std::any_of(events.begin(), events.end(), [&](const LaidEvent& e) { return e.number / 50 == p; });
    if (!used) {
      pages[0][p] = pages[1][p] = pages[2][p] = 0;
      continue;
    }
    pages[0][p] = w.here();
    // Fifty slots of 8 bytes, code pointer then label pointer: event 123 has slot 23 of page 2, at
    // byte 184.
    w.data.resize(w.data.size() + 400, 0);
    for (int t = 1; t < 3; ++t) {
      pages[t][p] = w.here();
      w.data.resize(w.data.size() + 200, 0);
    }
  }
  image.event_pages = pages[0];
  image.first_pages = pages[1];
  image.second_pages = pages[2];

  for (const LaidEvent& e : events) {
    w.align(4);
    const std::uint32_t code = w.here();
    image.code_addresses.push_back(code);
    for (const std::uint16_t word : e.words) {
      w.data.push_back(static_cast<std::uint8_t>(word));
      w.data.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    // A repeated number overwrites the earlier event's slot, though code_addresses keeps both.
    w.set_u32(pages[0][e.number / 50] + 8 * (e.number % 50), code);
  }
  w.align(4);
  const std::uint32_t last_code = image.code_addresses.empty() ? w.here() : image.code_addresses.back();
  for (const LaidEvent& e : events) {
    if (e.label.empty()) continue;
    w.set_u32(pages[0][e.number / 50] + 8 * (e.number % 50) + 4, w.cstr(e.label));
  }
  // Names and lines, then the lists back to back, so that each list ends where the next begins.
  struct Placed {
    std::uint32_t mode, name, lines;
  };
  std::vector<std::vector<Placed>> placed;
  for (const LaidEvent& e : events) {
    // Empty lists are kept too, so event i has its lists at 2i and 2i + 1 of placed.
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
  for (const LaidEvent& e : events) {
    for (int t = 1; t < 3; ++t, ++k) {
      // An empty list leaves its table slot null.
      if (placed[k].empty()) continue;
      w.set_u32(pages[t][e.number / 50] + 4 * (e.number % 50), w.here());
      for (const Placed& r : placed[k]) {
        w.u32(r.mode);
        w.u32(r.name);
        w.u32(r.lines);
      }
    }
  }
  // Counted from the start of the last event's code, so the labels, strings and lists behind it
  // fall within this span. Data that is already longer is kept whole.
  const std::size_t wanted = last_code - base + 0x10000;
  if (w.data.size() < wanted) w.data.resize(wanted, 0);
  image.data = std::move(w.data);
  return image;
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
