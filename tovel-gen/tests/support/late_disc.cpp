#include "late_disc.h"

#include <algorithm>
#include <bit>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "iso_builder.h"
#include "manifest_disc.h"
#include "mips_encoder.h"
#include "tovel/gen/desktop_readers.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/party_book.h"
#include "tovel/gen/race_readers.h"
#include "tovel/gen/seams.h"
#include "tovel/gen/talk_readers.h"
#include "tovel/gen/voice_readers.h"

namespace tovel::test {

namespace {

constexpr std::uint32_t kVoiceDataSize = 8;
// The staff roll's tables reach past the last page's lines, and the fields at fixed
// offsets in them that get seeded values.
constexpr std::uint32_t kStfRollTables = 0xe40;
constexpr std::pair<std::string_view, std::uint32_t> kStfRollSeeded[] = {
    {"gens", 0x0}, {"ffs", 0x200}, {"rand_x", 0x360}, {"rand_y", 0x380}, {"rand_y2", 0x3a0}};
// The functions that say the party's later lines (gcmn).
constexpr std::uint32_t kLineFunctions[] = {0x00590790, 0x00589410, 0x00585c70, 0x005857c0};
// The finder's slot of each race field, in declaration order.
constexpr std::size_t kRaceSlots[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                        14, 15, 16, 17, 18, 19, 20, 21, 24, 25, 26, 22, 23, 27};

// A message record's row, from the talk group's own declaration.
const Layout& message_record(const std::vector<Group>& groups) {
  const Layout& records = *manifest::find_group(groups, "talk")->fields[0].layout.as<form::Custom>()->result;
  const auto& members = records.as<form::Rows>()->row->as<form::RowStruct>()->def->members;
  return *members[1].layout.as<form::Rows>()->row;
}

struct LateWriter {
  Region& gcmn;
  Region& main;
  Volume v;
  std::uint32_t s;
  LateTables out;

  void symbol(std::string name, std::uint32_t address, std::uint32_t size, bool in_main = false) {
    out.symbols.push_back({std::move(name), address, size, in_main});
  }
  void function(std::string name, std::uint32_t address, std::uint32_t size) {
    out.symbols.push_back({std::move(name), address, size, false, true});
  }
  void answer(std::string_view seam, const std::vector<std::uint32_t>& words) {
    out.finders += fmt::format("{} {}", seam, v.index() + 1);
    for (std::uint32_t w : words) out.finders += fmt::format(" {:x}", w);
    out.finders += '\n';
  }
  // n rows of VOICE_DATA in main's globals.
  std::uint32_t voice_rows(std::uint32_t n, std::uint32_t seed) {
    const std::uint32_t at = main.alloc(n * kVoiceDataSize + 4);
    if (n > 0) main.put(at, pattern_bytes(n * kVoiceDataSize, seed + 17 * v.index()));
    return at;
  }
  // Code where nothing else was put.
  void put_code(std::uint32_t at, const std::vector<std::uint32_t>& code) {
    for (std::size_t i = 0; i < code.size(); ++i) {
      const std::uint32_t a = at + 4 * static_cast<std::uint32_t>(i);
      if (a < gcmn.base || a + 4 > gcmn.base + gcmn.bytes.size() || le::u32(gcmn.bytes.data() + (a - gcmn.base)) != 0)
        fatal(fmt::format("manifest disc: code at 0x{:08x} would overwrite a table", a));
      gcmn.put32(a, code[i]);
    }
  }
  std::uint32_t device_path(std::string_view dir, std::string_view file) {
    return main.texts({fmt::format("cdrom0:\\{}\\{}.BIN", dir, file)});
  }

  // evVoiceFile ends at a NULL; evVoiceFileE runs to the next symbol.
  void voice_files() {
    const std::uint32_t files = manifest::kEvVoiceFile + s, files_e = manifest::kEvVoiceFileE + s;
    for (std::uint32_t k = 0; k < test::voice_files(v); ++k)
      main.put32(files + 4 * k, device_path("VOICE", fmt::format("EVVOL{}", k + 1)));
    main.put32(files + 4 * test::voice_files(v), 0);
    const std::uint32_t n = test::voice_files_e(v);
    for (std::uint32_t k = 0; k < n; ++k) main.put32(files_e + 4 * k, device_path("VOICE_E", fmt::format("EVVOLE{}", k + 1)));
    symbol("evVoiceFile", files, files_e - files, true);
    symbol("evVoiceFileE", files_e, 4 * n, true);
    symbol("evVoiceFileE_end", files_e + 4 * n, 4, true);
  }

  // Per event from the table's first: rows by message, NULL for every third event.
  std::uint32_t event_table(const std::vector<std::uint32_t>& counts, std::uint32_t seed) {
    const std::uint32_t table = main.alloc(4 * static_cast<std::uint32_t>(counts.size()));
    for (std::uint32_t i = 0; i < counts.size(); ++i)
      main.put32(table + 4 * i, counts[i] == 0 ? 0 : voice_rows(counts[i], seed + i));
    return table;
  }

  void event_voices() {
    std::vector<std::uint32_t> words;
    for (std::uint32_t b = 0; b < 12; ++b) {
      // An absent branch now and then, an English table on every other one.
      if ((b + v.index()) % 4 == 3) {
        words.insert(words.end(), {0, 0, 0, 0});
        continue;
      }
      std::vector<std::uint32_t> counts;
      for (std::uint32_t i = 0; i < 2 + b % 3; ++i) counts.push_back(i % 3 == 1 ? 0 : 1 + (i + b) % 3);
      const std::uint32_t jp = event_table(counts, 300 + 10 * b);
      const std::uint32_t en = b % 2 == 0 ? event_table(counts, 600 + 10 * b) : 0;
      words.insert(words.end(), {jp, b + 10 * v.index(), en, static_cast<std::uint32_t>(counts.size())});
      words.insert(words.end(), counts.begin(), counts.end());
    }
    answer(manifest::kEventVoiceSeam, words);
  }

  std::vector<std::uint32_t> voice_table(std::uint32_t file, std::uint32_t jp, std::uint32_t en, std::uint32_t seed) {
    return {file, voice_rows(jp, seed), jp, voice_rows(en, seed + 1), en};
  }

  void field_voices() {
    std::vector<std::uint32_t> words;
    for (std::uint32_t c = 0; c < kFieldVoiceCases; ++c) {
      words.push_back(static_cast<std::uint32_t>(-2 - static_cast<std::int32_t>(c)));
      const auto table = voice_table(c + 1, 2 + c, c, 700 + 10 * c);
      words.insert(words.end(), table.begin(), table.end());
      if (c == 1) {
        words.insert(words.end(), {1, 4, 9, c, 3, 20, voice_rows(3, 800), 3});
      } else {
        words.insert(words.end(), {0, 0, 0, 0, 0, 0, 0, 0});
      }
    }
    answer(manifest::kFieldVoiceSeam, words);
    answer(manifest::kFoodVoiceSeam, voice_table(7, 2, 1, 900));
  }

  // The skill tables lie inside the memory; some characters have no file.
  void skill_voices() {
    const std::uint32_t memory = voice_rows(kSkillMemoryRows, 950);
    answer(manifest::kSkillMemorySeam, {memory, kSkillMemoryRows});
    std::vector<std::uint32_t> words;
    for (std::uint32_t r = 0; r < manifest::skill_voice_rows(v.index()); ++r) {
      const std::uint32_t jp = r == 2 ? 0 : device_path("VOICE", fmt::format("SKILL{}", r));
      const std::uint32_t en = r == 5 ? 0 : device_path("VOICE_E", fmt::format("SKILLE{}", r));
      words.insert(words.end(), {jp, memory + kVoiceDataSize * (r % kSkillMemoryRows), en,
                                 memory + kVoiceDataSize * ((r + 7) % kSkillMemoryRows)});
    }
    answer(manifest::kSkillVoiceSeam, words);
  }
  // The chat-message entries back to back from the table's start, in the volume's block
  // size; every fifth line NULL.
  void chat() {
    // Brackmoore's blocks are longer, so its table would run into the element names
    // placed after it at the shifted addresses: it gets room of its own, where its
    // symbol leads the readers.
    const std::uint32_t start = v.index() == 3 ? gcmn.alloc(manifest::chat_offset(~0u, v.index()))
                                               : manifest::kChatEntries[0].address + s;
    for (std::size_t e = 0; e < manifest::kChatEntries.size(); ++e) {
      const manifest::ChatEntry& entry = manifest::kChatEntries[e];
      const std::uint32_t at = start + manifest::chat_offset(entry.address, v.index());
      const std::uint32_t n = entry.blocks * manifest::chat_block_texts(v.index());
      for (std::uint32_t i = 0; i < n; ++i)
        gcmn.put32(at + 4 * i, i % 5 == 4 ? 0 : gcmn.texts({fmt::format("chat {} {} v{}", e, i, v.index() + 1)}));
    }
    symbol("chatMessageTbl", start, manifest::chat_offset(~0u, v.index()));
  }

  // The four functions that say the later lines, each with three unnamed callees that
  // build a table of lines.
  void code_lines() {
    for (std::uint32_t function : kLineFunctions) {
      const std::uint32_t at = function + s, callees = at + 0x20;
      std::vector<std::uint32_t> code;
      for (std::uint32_t k = 0; k < 3; ++k) code.insert(code.end(), {mips::jal(callees + 0x10 * k), mips::nop()});
      code.insert(code.end(), {mips::jr(mips::kRa), mips::nop()});
      for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t table = gcmn.alloc(4 * 22);
        for (std::uint32_t i = 0; i < 22; ++i)
          gcmn.put32(table + 4 * i, i == 3 ? 0 : gcmn.texts({fmt::format("line {:x} {} {} v{}", function, k, i, v.index() + 1)}));
        code.insert(code.end(), {mips::lui(mips::kV0, mips::hi(table)), mips::addiu(mips::kV0, mips::kV0, mips::lo(table)),
                                 mips::jr(mips::kRa), mips::nop()});
      }
      put_code(at, code);
      symbol(fmt::format("ChatLineFunction_{:x}", function), at, 0x20);
    }
  }

  // qrThBook adds the first cover's stream to its argument, after a decoy that adds to $a1.
  void cover() {
    const std::uint32_t at = manifest::kBookThread + s;
    put_code(at, {mips::addiu(mips::kV1, mips::kA1, 5), mips::addiu(mips::kA1, mips::kA0, cover_stream(v)),
                  mips::jr(mips::kRa), mips::nop()});
    symbol("_Main__8qrThBookFPv", at, 16);
  }

  // From Gleamrot on, the race's tables and the Item List's where their finders say, with
  // a town without markers and no palette for the first flag; the records their
  // addresses keep.
  void race() {
    if (v.index() == 0) return;
    const auto groups = synthetic_groups();
    const Layout& record = message_record(*groups);
    seam::Answer slots(28);
    const Group& race = *manifest::find_group(*groups, "race");
    for (std::size_t i = 0; i < race.fields.size(); ++i) {
      const GroupField& f = race.fields[i];
      const Layout& x = *f.layout.as<form::Custom>()->result;
      std::uint32_t at = 0;
      if (x.is<form::Address>()) {
        const std::uint32_t n = f.name == "results_va" ? 9 : 1;
        at = gcmn.alloc(12 * n);
        write_seeded(gcmn, v, f.name, Layout::rows_fixed(record, n), at);
      } else {
        at = gcmn.alloc(256);
        write_seeded(gcmn, v, f.name, x, at);
      }
      if (f.name == "flag_markers") gcmn.put32(at + 4 * kTownWithoutMarkers, 0);
      if (f.name == "flag_cluts") gcmn.put32(at, 0);
      slots[kRaceSlots[i]] = at;
    }
    answer(race::kFlagRaceSeam, slots);
    seam::Answer items;
    for (const GroupField& f : manifest::find_group(*groups, "registry")->fields) {
      const Layout& x = *f.layout.as<form::Custom>()->result;
      const std::uint32_t at = gcmn.alloc(x.is<form::Address>() ? 12 : 128);
      write_seeded(gcmn, v, f.name, x.is<form::Address>() ? Layout::rows_fixed(record, 1) : x, at);
      // The last group's last two pages do not exist.
      if (f.name == "cats") gcmn.put(at + 3 * 24 + 16, Bytes(8, 0xFF));
      items.push_back(at);
    }
    answer(race::kItemListSeam, items);
  }

  // The books' item tables lie as little as two rows apart: each gets the rows that fit
  // before the next one and its -1 row, so no table's end is another's row.
  void book_items() {
    const Group& book = *manifest::find_group(*synthetic_groups(), "book");
    std::vector<const GroupField*> items;
    for (const GroupField& f : book.fields)
      if (f.name.starts_with("items_")) items.push_back(&f);
    std::sort(items.begin(), items.end(), [](const GroupField* a, const GroupField* b) { return *a->address < *b->address; });
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::uint32_t at = *items[i]->address + s;
      const std::uint32_t room = i + 1 < items.size() ? (*items[i + 1]->address - *items[i]->address) / 12 : 4;
      const std::uint32_t n = std::min(3u, room - 1);
      write_seeded(gcmn, v, items[i]->name, Layout::rows_fixed(*items[i]->layout.as<form::Rows>()->row, n), at);
      gcmn.put(at + 12 * n, Bytes{0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0});
    }
  }

  // Brackmoore's field staff roll, found as its reader follows the code: the roll's
  // thread names the marker text and calls the roll's main third, whose seventh call
  // sets up the comets and builds the tables' address first thing. The marker text is
  // canned, as its finder is not ported; the tables hold seeded generators, force fields
  // and ranges, two credits and the last page's line.
  void staff_roll() {
    if (v.index() != 3) return;
    const std::uint32_t marker = gcmn.texts({"STAFF ROLL"});
    const std::uint32_t tables = gcmn.alloc(kStfRollTables);
    const auto groups = synthetic_groups();
    for (const GroupField& f : manifest::find_group(*groups, "stfroll")->fields)
      for (const auto& [name, offset] : kStfRollSeeded)
        if (f.name == name) write_seeded(gcmn, v, f.name, *f.layout.as<form::Custom>()->result, tables + offset);
    const auto line = [&](std::uint32_t at, float x, float y, std::uint32_t text) {
      gcmn.put32(at, std::bit_cast<std::uint32_t>(x));
      gcmn.put32(at + 4, std::bit_cast<std::uint32_t>(y));
      gcmn.put32(at + 8, text);
    };
    const std::uint32_t director = gcmn.texts({"Director"}), you = gcmn.texts({"And you"});
    line(tables + 0x3c0, 1.0f, 2.0f, director);
    line(tables + 0x3cc, 0.0f, 8.0f, you);
    line(tables + 0xe20, 0.0f, 0.0f, you);
    // Every call lands on a function of its own, as the reader counts each callee once.
    const std::uint32_t stubs = gcmn.alloc(8 * 8);
    for (std::uint32_t k = 0; k < 8; ++k) put_code(stubs + 8 * k, {mips::jr(mips::kRa), mips::nop()});
    const std::uint32_t setup = gcmn.alloc(16);
    std::vector<std::uint32_t> setup_code;
    mips::load_address(setup_code, mips::kV0, tables);
    setup_code.insert(setup_code.end(), {mips::jr(mips::kRa), mips::nop()});
    put_code(setup, setup_code);
    std::vector<std::uint32_t> main_code;
    for (std::uint32_t k = 0; k < 7; ++k) main_code.insert(main_code.end(), {mips::jal(k == 6 ? setup : stubs + 8 * (2 + k)), mips::nop()});
    main_code.insert(main_code.end(), {mips::jr(mips::kRa), mips::nop()});
    const std::uint32_t main_at = gcmn.alloc(4 * static_cast<std::uint32_t>(main_code.size()));
    put_code(main_at, main_code);
    std::vector<std::uint32_t> thread;
    mips::load_address(thread, mips::kA0, marker);
    for (std::uint32_t k = 0; k < 3; ++k) thread.insert(thread.end(), {mips::jal(k == 2 ? main_at : stubs + 8 * k), mips::nop()});
    thread.insert(thread.end(), {mips::jr(mips::kRa), mips::nop()});
    const std::uint32_t thread_at = gcmn.alloc(4 * static_cast<std::uint32_t>(thread.size()));
    put_code(thread_at, thread);
    function("_Main__13qrThStaffRoll", thread_at, 4 * static_cast<std::uint32_t>(thread.size()));
    function("Main__13qrThStaffRoll", main_at, 4 * static_cast<std::uint32_t>(main_code.size()));
    function("InitComet__13qrThStaffRoll", setup, 4 * static_cast<std::uint32_t>(setup_code.size()));
    seam::Answer text(3, 0);
    for (std::size_t i = 0; i < 10; ++i) text[i / 4] |= std::uint32_t{static_cast<std::uint8_t>("STAFF ROLL"[i])} << (8 * (i % 4));
    answer(manifest::kStfRollMarkerSeam, text);
  }

  // The talk pages' own tables: a record array and a pointer table.
  void talk() {
    const auto groups = synthetic_groups();
    const std::uint32_t records = gcmn.alloc(12 * kTalkRecords);
    write_seeded(gcmn, v, "talk_records", Layout::rows_fixed(message_record(*groups), kTalkRecords), records);
    const std::uint32_t words = gcmn.alloc(4 * kTalkWords);
    gcmn.put(words, pattern_bytes(4 * kTalkWords, 77 + v.index()));
    answer(talk::kTalkTableSeam, {1, words, kTalkWords, 0, records, kTalkRecords});
  }
};

}  // namespace

LateTables write_late_tables(Region& gcmn, Region& main, Volume v, std::uint32_t shift) {
  LateWriter w{gcmn, main, v, shift, {}};
  w.voice_files();
  w.event_voices();
  w.field_voices();
  w.skill_voices();
  w.chat();
  w.code_lines();
  w.cover();
  w.book_items();
  w.race();
  w.talk();
  w.staff_roll();
  return std::move(w.out);
}

}  // namespace tovel::test
