/*
 * Turns the event tables, bytecode and message lists of a boot executable into ScriptEvents.
 * decode_scripts first gathers the known addresses of the message tables, then reads the event
 * table, decodes each event's words and attaches its two message lists. Neither code nor lists
 * carry a length, so the next known address above one marks where it must end, and those addresses
 * have to be sorted before any read uses them. Bytecode that does not decode fails the whole
 * result, while a string or list that cannot be read is left empty.
 */
#include "tovel/event/official/bytecode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/event/vocab.h"

namespace tovel::event::official {
namespace {

// Closes an event, and is looked for only where a block could start, so the same value among an
// instruction's words does no harm.
constexpr std::uint16_t kEnd = 0xFFFF;
constexpr std::uint16_t kSettingHead = 0xFFFE;
constexpr std::size_t kMaxBlocks = 62;
// A table has 10 pages of 50 entries, so event numbers run from 0 to 499: page 3, entry 7 is event
// 157.
constexpr std::uint32_t kPages = 10;
constexpr std::uint32_t kEntries = 50;
constexpr std::uint64_t kCodeSpan = 0x10000;
// Equal to 256 records of 12 bytes, the same room that kMaxRecords allows.
constexpr std::uint64_t kListSpan = 3072;
// The room of a list without a bound above it: a far bound (or a huge zero-filled
// segment) cannot make one list of millions of records, nor 1000 lists that name one
// place a gigabyte of copies.
constexpr std::uint32_t kMaxRecords = 256;
// The first address past 32-bit memory, kept in 64 bits so that sums are compared with it before
// they could wrap.
constexpr std::uint64_t kAddressCap = std::uint64_t{1} << 32;
constexpr std::uint32_t kLabelBytes = 512;
constexpr std::uint32_t kNameBytes = 128;
constexpr std::uint32_t kLineBytes = 256;
// A string passed over on the way to a later line; real lines are far shorter.
constexpr std::uint32_t kSkipBytes = 1024;

std::unexpected<DecodeError> fail(std::string message, std::size_t index) {
  return std::unexpected(DecodeError{std::move(message), index});
}

// The smallest bound above the address, else the address + span; none when that end
// reaches past 32-bit memory, which no read can cover.
std::optional<std::uint32_t> end_bound(std::span<const std::uint32_t> sorted, std::uint32_t address,
                                       std::uint64_t span) {
  // Strictly above: with the bounds 0x100 and 0x200, address 0x100 ends at 0x200 and not at
  // itself.
  const auto above = std::upper_bound(sorted.begin(), sorted.end(), address);
  const std::uint64_t end = above != sorted.end() ? std::uint64_t{*above} : std::uint64_t{address} + span;
  if (end >= kAddressCap) return std::nullopt;
  return static_cast<std::uint32_t>(end);
}

// A string that cannot be read becomes empty, so one bad address does not stop the decode.
std::string read_text(const BootElf& elf, std::uint32_t address, std::uint32_t n) {
  return elf.read_cstr(address, n).value_or(std::string{});
}

// Bytes of one packed string area, fetched a window at a time.
class ByteCursor {
 public:
  ByteCursor(const BootElf& elf, std::uint32_t at) : elf_(elf), at_(at) {}

  std::optional<std::uint8_t> next() {
    if (pos_ == window_.size()) {
      pos_ = 0;
      // Where 64 bytes cannot be read, as near the end of the held memory, single bytes still
      // bring in the rest.
      if (auto w = elf_.read(at_, 64)) window_ = std::move(*w);
      else if (auto b = elf_.read(at_, 1)) window_ = std::move(*b);
      else return std::nullopt;
    }
    // Moves with each byte handed out, not with each window, so at() is the address of the next
    // unread byte. When the window is spent it is also where the next one starts.
    ++at_;
    return window_[pos_++];
  }
  std::uint32_t at() const { return at_; }

 private:
  const BootElf& elf_;
  std::uint32_t at_;
  std::size_t pos_ = 0;
  std::vector<std::uint8_t> window_;
};

// The address of line k of the packed strings: k strings stepped over, a control code
// or Shift-JIS lead byte taking its following byte along.
std::optional<std::uint32_t> line_address(const BootElf& elf, std::uint32_t lines, int k) {
  ByteCursor c(elf, lines);
  for (int s = 0; s < k; ++s) {
    std::uint32_t taken = 0;
    for (;;) {
      const auto b = c.next();
      if (!b) return std::nullopt;
      if (*b == 0) break;
      // The second byte of a pair is skipped unseen, since it may be zero without ending the
      // string. In 41 01 00 42 00 the 01 takes the first 00 along, the string ends at the last
      // byte, and the next line starts 5 bytes on.
      if (*b < 0x20 || *b >= 0x80) {
        if (!c.next()) return std::nullopt;
      }
      // A pair counts as one step here.
      if (++taken > kSkipBytes) return std::nullopt;
    }
  }
  return c.at();
}

// A record is 12 bytes, three little-endian words: the mode, the address of the name and the
// address of the packed lines. The caller must pass all 12.
ScriptMessage read_record(const BootElf& elf, std::span<const std::uint8_t> record) {
  auto u32 = [&](std::size_t at) {
    return std::uint32_t{record[at]} | std::uint32_t{record[at + 1]} << 8 | std::uint32_t{record[at + 2]} << 16 |
           std::uint32_t{record[at + 3]} << 24;
  };
  const std::uint32_t mode = u32(0), name = u32(4), lines = u32(8);
  std::optional<std::string> name_text;
  // Address 0 means no name and stays nullopt, unlike a name that cannot be read, which becomes an
  // empty string.
  if (name != 0) name_text = read_text(elf, name, kNameBytes);
  std::array<std::string, 3> texts;
  if (lines != 0) {
    for (int k = 0; k < 3; ++k) {
      // A line that cannot be reached stays empty and the other lines are still tried.
      if (const auto at = line_address(elf, lines, k)) texts[static_cast<std::size_t>(k)] = read_text(elf, *at, kLineBytes);
    }
  }
  return make_message(mode, std::move(name_text), texts);
}

}  // namespace

std::string DecodeError::text() const { return fmt::format("at short {} (+0x{:x}): {}", index, index * 2, message); }

// Maps an opcode to its row in the instruction table. Up to 98 the type is one less; opcode 99 is
// type 98 in volume 0 and 99 elsewhere, so 100 to 133 stand for themselves. Opcode 134 has no
// type, which puts the later ones one behind again: 135 is type 134. Opcodes 168 and 169 exist
// only in some volumes.
std::optional<std::uint16_t> opcode_type(std::uint8_t volume_code, std::uint16_t opcode) {
  if (opcode >= 1 && opcode <= 98) return static_cast<std::uint16_t>(opcode - 1);
  if (opcode == 99) return volume_code == 0 ? std::uint16_t{98} : std::uint16_t{99};
  if (opcode >= 100 && opcode <= 133) return opcode;
  if (opcode >= 135 && opcode <= 167) return static_cast<std::uint16_t>(opcode - 1);
  if (opcode == 168 && volume_code >= 1 && volume_code <= 3) return std::uint16_t{167};
  if (opcode == 169 && (volume_code == 2 || volume_code == 3)) return std::uint16_t{168};
  return std::nullopt;
}

// Reads conditions until a zero word. On success p stands just after that zero, which is where
// decode_event goes on reading.
std::expected<std::vector<ScriptCondition>, DecodeError> decode_conditions(std::span<const std::uint16_t> w,
                                                                           std::size_t& p) {
  std::vector<ScriptCondition> out;
  for (;;) {
    if (p >= w.size()) return fail("runs past the end", p);
    const std::uint16_t code = w[p];
    const std::size_t at = p++;
    if (code == 0) return out;
    if (code > kConditionKinds) return fail(fmt::format("condition {} has no case", code), at);
    // Codes start at 1 because 0 ends the list, so code 3 is kind 2. The check above keeps the
    // kind within the table, so its word count is there to be dereferenced.
    const auto kind = static_cast<std::uint16_t>(code - 1);
    const std::size_t n = *condition_word_count(kind);
    // Must come before subspan, whose behaviour is undefined for a range past the end.
    if (p + n > w.size()) return fail("runs past the end", p);
    auto c = decode_condition(kind, w.subspan(p, n));
    if (!c) fatal(fmt::format("event bytecode: condition {} did not build from its {} words", kind, n));
    out.push_back(*c);
    p += n;
  }
}

// An event is its start conditions, then blocks, then kEnd. A block is any number of settings, a
// condition list closed by 0, and instructions closed by 0. Every step checks the remaining words
// before it reads them.
std::expected<DecodedEvent, DecodeError> decode_event(std::uint8_t volume_code, std::span<const std::uint16_t> w) {
  DecodedEvent event;
  std::size_t p = 0;
  auto start = decode_conditions(w, p);
  if (!start) return std::unexpected(start.error());
  event.conditions = std::move(*start);
  for (;;) {
    if (p >= w.size()) return fail("runs past the end", p);
    if (w[p] == kEnd) break;
    ScriptBlock block;
    while (p < w.size() && w[p] == kSettingHead) {
      if (p + 2 > w.size()) return fail("runs past the end", p);
      const std::uint16_t code = w[p + 1];
      // A setting's code is its id + 2: code 2 is id 0 and code 11 is id 9, the last one.
      if (code < 2 || code > kSettingIds + 1) return fail(fmt::format("setting {} is not decoded", code), p);
      const auto id = static_cast<std::uint16_t>(code - 2);
      const std::size_t n = *setting_word_count(id);
      if (p + 2 + n > w.size()) return fail("runs past the end", p + 2);
      auto s = decode_setting(id, w.subspan(p + 2, n));
      if (!s) fatal(fmt::format("event bytecode: setting {} did not build from its {} words", id, n));
      block.settings.push_back(*s);
      // Steps over the head, the code and the n words.
      p += 2 + n;
    }
    if (p >= w.size()) return fail("runs past the end", p);
    auto conditions = decode_conditions(w, p);
    if (!conditions) return std::unexpected(conditions.error());
    block.conditions = std::move(*conditions);
    for (;;) {
      if (p >= w.size()) return fail("runs past the end", p);
      const std::uint16_t opcode = w[p];
      if (opcode == 0) {
        ++p;
        break;
      }
      const auto type = opcode_type(volume_code, opcode);
      if (!type) return fail(fmt::format("instruction {} has no case", opcode), p);
      const std::size_t n = *instruction_word_count(*type);
      if (p + 1 + n > w.size()) return fail("runs past the end", p + 1);
      auto ins = decode_instruction(*type, w.subspan(p + 1, n));
      if (!ins) fatal(fmt::format("event bytecode: instruction {} did not build from its {} words", *type, n));
      block.instructions.push_back(*ins);
      p += 1 + n;
    }
    event.blocks.push_back(std::move(block));
    // The last block allowed must be followed by kEnd, so a further block is an error instead of
    // being dropped.
    if (event.blocks.size() == kMaxBlocks) {
      if (p >= w.size()) return fail("runs past the end", p);
      if (w[p] != kEnd) return fail(fmt::format("no -1 after {} blocks", kMaxBlocks), p);
      break;
    }
  }
  // Both ways out of the loop leave p on kEnd, so the length counts the closing word but nothing
  // after it.
  event.length = p + 1;
  return event;
}

// Works in two passes: the first collects every entry and bound, the second reads the code. The
// end of one event's code may be set by an entry on a later page, so no code can be read before
// all pages are seen.
std::vector<TableEvent> read_event_table(const BootElf& elf, std::uint32_t table) {
  struct Entry {
    std::uint16_t number;
    std::uint32_t code, label;
  };
  std::vector<Entry> entries;
  // The table and its pages are bounds too, so code that lies just below one of them does not run
  // into it.
  std::vector<std::uint32_t> bounds{table};
  for (const auto& [page_index, page] : elf.read_table(table, 0, kPages)) {
    bounds.push_back(page);
    for (std::uint32_t e = 0; e < kEntries; ++e) {
      const std::uint64_t at = std::uint64_t{page} + 8 * e;
      // Later entries of the page lie higher still, so none of them could fit either.
      if (at + 8 > kAddressCap) break;
      const auto code = elf.read_u32(static_cast<std::uint32_t>(at));
      const auto label = elf.read_u32(static_cast<std::uint32_t>(at + 4));
      // An unreadable entry or one without code leaves a gap; the numbers of the others do not
      // shift.
      if (!code || !label || *code == 0) continue;
      entries.push_back({static_cast<std::uint16_t>(page_index * kEntries + e), *code, *label});
      bounds.push_back(*code);
    }
  }
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

  // Code is read once an address, however many entries name it: the bounds keep the
  // code of distinct addresses apart, so all reads together stay within the memory held.
  std::map<std::uint32_t, std::optional<std::vector<std::uint16_t>>> code_at;
  auto code_words = [&](std::uint32_t code) -> const std::optional<std::vector<std::uint16_t>>& {
    // The empty value goes into the map first, so an address that fails is not tried again.
    // References to map values stay valid while others are added, so returning one is sound.
    auto [at, fresh] = code_at.try_emplace(code);
    if (!fresh) return at->second;
    // A far bound above reads no further than the span: the code of one event never
    // comes near 64 KiB, and a bound gigabytes away would make one read of gigabytes.
    const auto bound = end_bound(bounds, code, kCodeSpan);
    if (!bound) return at->second;
    // Code at 0x10000 with the next bound at 0x50000 is read only up to 0x20000.
    const std::uint64_t end = std::min<std::uint64_t>(*bound, std::uint64_t{code} + kCodeSpan);
    const auto bytes = elf.read(code, static_cast<std::uint32_t>(end - code));
    if (!bytes) return at->second;
    // Whole words only; trailing zero words are dropped before any word is made, eight
    // bytes at a time, since code read up to a far bound is mostly zeros.
    std::size_t used = bytes->size() & ~std::size_t{1};
    // Dropping zeros cannot cut an event short, since its last word is kEnd, which is not zero.
    while (used >= 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, bytes->data() + used - 8, 8);
      if (chunk != 0) break;
      used -= 8;
    }
    while (used > 0 && (*bytes)[used - 1] == 0) --used;
    // Rounds up because the last word may have a zero high byte: FF FF 05 00 leaves 3 used bytes
    // and makes 2 words. The size was made even before, so that high byte can still be read.
    std::vector<std::uint16_t> words((used + 1) / 2);
    for (std::size_t i = 0; i < words.size(); ++i)
      words[i] = static_cast<std::uint16_t>((*bytes)[2 * i] | (*bytes)[2 * i + 1] << 8);
    at->second = std::move(words);
    return at->second;
  };
  std::vector<TableEvent> out;
  out.reserve(entries.size());
  for (const Entry& e : entries) {
    const auto& words = code_words(e.code);
    if (!words) continue;
    TableEvent event{e.number, e.code, {}, *words};
    if (e.label != 0) event.label = read_text(elf, e.label, kLabelBytes);
    out.push_back(std::move(event));
  }
  std::stable_sort(out.begin(), out.end(), [](const TableEvent& a, const TableEvent& b) { return a.number < b.number; });
  return out;
}

// Both tables go into one set, so a list of the first also ends where a page or list of the second
// begins.
std::vector<std::uint32_t> collect_message_bounds(const BootElf& elf, std::uint32_t first, std::uint32_t second) {
  std::vector<std::uint32_t> bounds;
  for (const std::uint32_t table : {first, second}) {
    bounds.push_back(table);
    for (const auto& [i, page] : elf.read_table(table, 0, kPages)) {
      bounds.push_back(page);
      for (const auto& [j, list] : elf.read_table(page, 0, kEntries)) bounds.push_back(list);
    }
  }
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  return bounds;
}

namespace {

// The list address of event n in the table; none for a failed read or a zero.
std::optional<std::uint32_t> list_address(const BootElf& elf, std::uint16_t number, std::uint32_t table) {
  // Event 157 is entry 7 of page 3: the page's address is read at table + 12 and the list's at
  // page + 28.
  const std::uint64_t page_at = std::uint64_t{table} + std::uint64_t{number / kEntries} * 4;
  if (page_at + 4 > kAddressCap) return std::nullopt;
  const auto page = elf.read_u32(static_cast<std::uint32_t>(page_at));
  if (!page || *page == 0) return std::nullopt;
  const std::uint64_t list_at = std::uint64_t{*page} + std::uint64_t{number % kEntries} * 4;
  if (list_at + 4 > kAddressCap) return std::nullopt;
  const auto list = elf.read_u32(static_cast<std::uint32_t>(list_at));
  if (!list || *list == 0) return std::nullopt;
  return *list;
}

std::vector<ScriptMessage> read_list_at(const BootElf& elf, std::span<const std::uint32_t> bounds, std::uint32_t list) {
  const auto end = end_bound(bounds, list, kListSpan);
  if (!end) return {};
  // Whole records only: a list at 0x1000 with the next bound at 0x1020 has 32 bytes, which is 2
  // records and 8 bytes left over.
  std::uint32_t count = std::min((*end - list) / 12, kMaxRecords);
  auto record = [&](std::uint32_t i) { return elf.read(list + 12 * i, 12); };
  // Trims zero or unreadable records from the end only. A zero record between others stays, so the
  // messages after it keep their places.
  while (count > 0) {
    const auto last = record(count - 1);
    if (last && std::any_of(last->begin(), last->end(), [](std::uint8_t b) { return b != 0; })) break;
    --count;
  }
  std::vector<ScriptMessage> out;
  out.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (const auto bytes = record(i)) out.push_back(read_record(elf, *bytes));
  }
  return out;
}

}  // namespace

std::vector<ScriptMessage> read_message_list(const BootElf& elf, std::span<const std::uint32_t> bounds,
                                             std::uint16_t number, std::uint32_t table) {
  const auto list = list_address(elf, number, table);
  return list ? read_list_at(elf, bounds, *list) : std::vector<ScriptMessage>{};
}

std::expected<std::vector<ScriptEvent>, std::string> decode_scripts(const BootElf& elf, const EventTables& tables) {
  const auto bounds = collect_message_bounds(elf, tables.messages_first, tables.messages_second);
  const auto table = read_event_table(elf, tables.event_table);
  // Lists are read once each, however many events name one: the bounds keep lists
  // apart, so the records read in all stay within the memory the lists cover.
  std::map<std::uint32_t, std::vector<ScriptMessage>> read;
  // Returns a copy, since several events, or both tables, may name the same list and each event
  // owns its messages.
  auto lists = [&](std::uint16_t number, std::uint32_t message_table) {
    const auto list = list_address(elf, number, message_table);
    if (!list) return std::vector<ScriptMessage>{};
    auto [at, fresh] = read.try_emplace(*list);
    // An empty result is kept as well, so a list without records is not read again.
    if (fresh) at->second = read_list_at(elf, bounds, *list);
    return at->second;
  };
  std::vector<ScriptEvent> out;
  out.reserve(table.size());
  for (const TableEvent& e : table) {
    // The variant decides how the opcodes 99, 168 and 169 are read, so it must belong to the same
    // executable as the tables.
    auto decoded = decode_event(tables.variant, e.words);
    if (!decoded)
      return std::unexpected(fmt::format("event {} at 0x{:08x}: {}", e.number, e.code_address, decoded.error().text()));
    ScriptEvent event;
    event.number = e.number;
    event.label = e.label;
    event.conditions = std::move(decoded->conditions);
    event.blocks = std::move(decoded->blocks);
    event.messages = lists(e.number, tables.messages_first);
    event.parody = lists(e.number, tables.messages_second);
    out.push_back(std::move(event));
  }
  return out;
}

std::expected<std::vector<ScriptEvent>, std::string> decode_official_scripts(const BootElf& elf) {
  const auto tables = locate_event_tables(elf);
  if (!tables) return std::unexpected(tables.error());
  return decode_scripts(elf, *tables);
}

}  // namespace tovel::event::official
