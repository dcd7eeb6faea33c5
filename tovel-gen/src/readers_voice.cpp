// The voice group's readers. The file tables are read as the sound library walks them;
// the request functions' code is answered by seams, and the rows they name are read where
// the answers put them.
#include <fmt/format.h>

#include <algorithm>
#include <span>

#include "tovel/gen/codescan.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/readers.h"
#include "tovel/gen/seams.h"
#include "tovel/gen/voice_readers.h"

namespace tovel::manifest {

namespace {

using Read = std::expected<Value, std::string>;
using Words = std::span<const std::uint32_t>;

// Twelve branches in all, which read_event_voices closes off in threes, so they make four
// sections.
constexpr std::uint32_t kBranches = 4 * 3;

// Only the row count differs between callers, and it comes from a seam's answer, not from the
// table being read.
Layout voice_rows(std::uint32_t n) { return Layout::rows_fixed(dwarf_row("VOICE_DATA"), n); }

// `what` replaces the seam's name in the message when the seam has no finder; other errors pass
// through unchanged.
std::expected<seam::Answer, std::string> answer(std::string_view seam, std::string_view what, const ProgramHandle& h) {
  return seam::find_or_say(seam, what, h.volume);
}

std::string short_answer(std::string_view what) { return fmt::format("{} ends early", what); }

// Per event, its rows by message, none for a NULL pointer, from a table of pointers.
Read event_rows(const ProgramHandle& h, std::uint32_t table, Words counts) {
  // Message i's pointer sits at table + 4 * i and covers counts[i] rows. With counts {2, 0, 5} the
  // pointers at +0, +4 and +8 are read. A NULL still takes its place in the list, so an index
  // stays a message number.
  Value::List out;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    auto at = h->read_u32(table + static_cast<std::uint32_t>(4 * i));
    if (!at) return std::unexpected(at.error());
    if (*at == 0) {
      out.push_back(Value::none());
      continue;
    }
    auto rows = layout::read(voice_rows(counts[i]), h, *at);
    if (!rows) return rows;
    out.push_back(std::move(*rows));
  }
  return Value::list(std::move(out));
}

// A field voice table: its file and its counted rows, Japanese then English.
Read voice_table(const ProgramHandle& h, Words w) {
  // The five words are the file, the Japanese address and row count, then the English address and
  // row count. Nothing is checked here: both callers must pass at least five words.
  auto jp = layout::read(voice_rows(w[2]), h, w[1]);
  if (!jp) return jp;
  auto en = layout::read(voice_rows(w[4]), h, w[3]);
  if (!en) return en;
  // The file word is kept as a signed number, so 0xffffffff comes out as -1.
  return Value::list({Value::integer(static_cast<std::int32_t>(w[0])), std::move(*jp), std::move(*en)});
}

// A skill table's row 0 as an index into the skill memory.
std::expected<std::int32_t, std::string> row_in_memory(std::uint32_t table, std::uint32_t start, std::uint32_t rows) {
  // The lower bound is tested first because the unsigned difference would wrap below `start`. Rows
  // are 8 bytes: with start 0x1000 and 4 rows, 0x1018 gives index 3, while 0x1020 is past the end
  // and 0x1004 falls between rows.
  if (table < start || table - start >= 8u * rows || (table - start) % 8 != 0)
    return std::unexpected(fmt::format("the skill table at 0x{:08x} lies outside the skill memory", table));
  return static_cast<std::int32_t>((table - start) / 8);
}

// The pair is the start address and the row count. read_skill_voices and read_skill_memory both
// get it here, so the indices of the one refer to the rows of the other.
std::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> skill_memory(const ProgramHandle& h) {
  auto w = answer(kSkillMemorySeam, "the skill-word memory's code shape", h);
  if (!w) return std::unexpected(w.error());
  if (w->size() != 2) return std::unexpected(short_answer("the skill memory's answer"));
  return std::pair{(*w)[0], (*w)[1]};
}

}  // namespace

// The voice files' tables need no seam: they are read from the disc's program.
CustomReader read_voice_files(std::uint32_t address) {
  return CustomReader([address](const ProgramHandle& h) -> Read {
    auto at = codescan::carry(h, address);
    if (!at) return std::unexpected(at.error());
    // The table runs to the next symbol of the volume, as the linker laid it out.
    std::uint32_t n = kVoiceFilesWithoutEnd;
    const auto order = h->by_address();
    // The search relies on by_address being in ascending order. The test is <=, so every symbol at
    // the table's own address is skipped and the gap below is never zero.
    const auto next = std::partition_point(order.begin(), order.end(),
                                           [&](std::uint32_t i) { return h->symbols()[i].value <= *at; });
    // The gap in bytes over 4 is the number of pointers that fit: a symbol 0x30 bytes on allows
    // twelve. kVoiceFilesWithoutEnd stays the cap, and is the only limit when no symbol follows.
    if (next != order.end()) n = std::min(n, (h->symbols()[*next].value - *at) / 4);
    Value::List files;
    for (std::uint32_t k = 0; k < n; ++k) {
      auto text = h->read_u32(*at + 4 * k);
      if (!text) return std::unexpected(text.error());
      // A zero pointer ends the list before the limit, so zero words ahead of the next symbol
      // don't become files.
      if (*text == 0) break;
      auto path = read_disc_path(h, *text);
      if (!path) return path;
      files.push_back(std::move(*path));
    }
    return Value::list(std::move(files));
  });
}

CustomReader read_event_voices() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    auto w = answer(kEventVoiceSeam, "qrEvVoiceRequest's code shape", h);
    if (!w) return std::unexpected(w.error());
    const Words all = *w;
    std::size_t at = 0;
    Value::List sections, branches;
    for (std::uint32_t b = 0; b < kBranches; ++b) {
      // The first test proves that all[at + 3] exists before the second uses it as the number of
      // counts that follow the four head words.
      if (at + 4 > all.size() || at + 4 + all[at + 3] > all.size()) return std::unexpected(short_answer("qrEvVoiceRequest's answer"));
      const std::uint32_t jp = all[at], file = all[at + 1], en = all[at + 2], n = all[at + 3];
      const Words counts = all.subspan(at + 4, n);
      // The step over the counts comes before the NULL test, so a branch without a Japanese table
      // still leaves `at` on the next branch's head.
      at += 4 + n;
      if (jp == 0) {
        branches.push_back(Value::none());
      } else {
        auto jp_rows = event_rows(h, jp, counts);
        if (!jp_rows) return jp_rows;
        Value en_rows = Value::none();
        // The English table is optional and shares the Japanese table's counts.
        if (en != 0) {
          auto rows = event_rows(h, en, counts);
          if (!rows) return rows;
          en_rows = std::move(*rows);
        }
        branches.push_back(
            Value::list({Value::integer(static_cast<std::int32_t>(file)), std::move(*jp_rows), std::move(en_rows)}));
      }
      // The exchange hands over the three branches and leaves a list known to be empty for the
      // next section.
      if (branches.size() == 3) sections.push_back(Value::list(std::exchange(branches, {})));
    }
    if (at != all.size()) return std::unexpected(fmt::format("qrEvVoiceRequest's answer has {} words past its tables", all.size() - at));
    return Value::list(std::move(sections));
  });
}

CustomReader read_field_voices(bool food) {
  return CustomReader([food](const ProgramHandle& h) -> Read {
    if (food) {
      auto w = answer(kFoodVoiceSeam, "qrVoicePgFood's code shape", h);
      if (!w) return std::unexpected(w.error());
      if (w->size() != 5) return std::unexpected(short_answer("qrVoicePgFood's answer"));
      return voice_table(h, *w);
    }
    auto w = answer(kFieldVoiceSeam, "qrVoiceRequest's code shape", h);
    if (!w) return std::unexpected(w.error());
    // A whole number of cases is what keeps the subspan below in range. An empty answer passes and
    // gives an empty list.
    if (w->size() % kFieldVoiceWords != 0) return std::unexpected(short_answer("qrVoiceRequest's answer"));
    Value::List cases;
    for (std::size_t at = 0; at < w->size(); at += kFieldVoiceWords) {
      // Word 0 is the case's number, 1 to 5 are a voice table, 6 tells whether an alternative
      // follows, 7 to 11 are its five integers, and 12 and 13 its rows' address and count.
      const Words c = Words(*w).subspan(at, kFieldVoiceWords);
      auto table = voice_table(h, c.subspan(1, 5));
      if (!table) return table;
      Value alt = Value::none();
      if (c[6] != 0) {
        auto rows = layout::read(voice_rows(c[13]), h, c[12]);
        if (!rows) return rows;
        Value::List v;
        for (std::size_t k = 7; k < 12; ++k) v.push_back(Value::integer(static_cast<std::int32_t>(c[k])));
        v.push_back(std::move(*rows));
        alt = Value::list(std::move(v));
      }
      cases.push_back(Value::list({Value::integer(static_cast<std::int32_t>(c[0])), std::move(*table), std::move(alt)}));
    }
    return Value::list(std::move(cases));
  });
}

CustomReader read_skill_voices() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    auto memory = skill_memory(h);
    if (!memory) return std::unexpected(memory.error());
    auto w = answer(kSkillVoiceSeam, "skillVoicePlay's code shape", h);
    if (!w) return std::unexpected(w.error());
    const std::uint32_t rows = skill_voice_rows(h.volume);
    // The exact size is what allows the unchecked pointer steps of four words in the loop below.
    if (w->size() != 4 * rows)
      return std::unexpected(fmt::format("skillVoicePlay's answer has {} words, not {}", w->size(), 4 * rows));
    const auto words = [&](std::uint32_t text, std::uint32_t table) -> Read {
      Value file = Value::none();
      if (text != 0) {
        auto path = read_disc_path(h, text);
        if (!path) return path;
        file = std::move(*path);
      }
      // The table must lie in the skill memory even when the row has no file.
      auto row0 = row_in_memory(table, memory->first, memory->second);
      if (!row0) return std::unexpected(row0.error());
      return Value::list({std::move(file), Value::integer(*row0)});
    };
    Value::List out;
    for (std::uint32_t r = 0; r < rows; ++r) {
      const std::uint32_t* c = w->data() + 4 * r;
      auto jp = words(c[0], c[1]);
      if (!jp) return jp;
      auto en = words(c[2], c[3]);
      if (!en) return en;
      out.push_back(Value::list({std::move(*jp), std::move(*en)}));
    }
    return Value::list(std::move(out));
  });
}

CustomReader read_skill_memory() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    auto memory = skill_memory(h);
    if (!memory) return std::unexpected(memory.error());
    // row_in_memory counts in steps of 8 bytes, so its indices fit this list only while a
    // VOICE_DATA row is 8 bytes wide.
    return layout::read(voice_rows(memory->second), h, memory->first);
  });
}

}  // namespace tovel::manifest
