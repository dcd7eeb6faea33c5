#include "late_disc.h"

#include <fmt/format.h>

#include "iso_builder.h"
#include "tovel/gen/voice_readers.h"

namespace tovel::test {

namespace {

constexpr std::uint32_t kVoiceDataSize = 8;

struct Writer {
  Region& gcmn;
  Region& main;
  Volume v;
  std::uint32_t s;
  LateTables out;

  void symbol(std::string name, std::uint32_t address, std::uint32_t size, bool in_main = false) {
    out.symbols.push_back({std::move(name), address, size, in_main});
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
};

}  // namespace

LateTables write_late_tables(Region& gcmn, Region& main, Volume v, std::uint32_t shift) {
  Writer w{gcmn, main, v, shift, {}};
  w.voice_files();
  w.event_voices();
  w.field_voices();
  w.skill_voices();
  return std::move(w.out);
}

}  // namespace tovel::test
