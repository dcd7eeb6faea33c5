// Globals found by what they hold: each sized global of volume 1 described word by word
// (its values, which words are pointers, the texts they reach and the carried addresses
// of the functions they name), carried to the one place of the stripped volume's data
// where the same description holds.
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/volume.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/syms_driver.h"
#include "tovel/gen/syms_passes.h"
#include "tovel/gen/volume.h"

namespace tovel::syms {

namespace {

// Two whole words; anything smaller describes too little.
constexpr std::uint32_t kSmallest = 8;

// A pointer word described by the text it reaches, since the address itself may differ between
// volumes.
struct Text {
  std::string bytes;
  bool operator==(const Text&) const = default;
};
// A pointer whose target is neither a carried function nor a printable text. It holds no value, so
// any two compare equal.
struct Pointer {
  bool operator==(const Pointer&) const = default;
};
// A word compared bit for bit: plain data, or the carried address of a function.
struct Word {
  std::uint32_t value = 0;
  bool operator==(const Word&) const = default;
};
using Item = std::variant<Text, Pointer, Word>;
using Signature = std::vector<Item>;

struct SignatureHash {
  std::size_t operator()(const Signature& s) const {
    std::size_t h = s.size();
    auto mix = [&](std::size_t x) { h ^= x + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    for (const Item& i : s) {
      // The kind is mixed in as well, so a Pointer, which has no value to add, still affects the
      // hash.
      mix(i.index());
      if (auto* t = std::get_if<Text>(&i)) mix(std::hash<std::string>{}(t->bytes));
      if (auto* w = std::get_if<Word>(&i)) mix(w->value);
    }
    return h;
  }
};

struct Candidate {
  Signature signature;
  // Points into the source program, so a candidate must not outlive that module's handle.
  const Symbol* symbol;
  // Two for each text or carried function, one for each other nonzero word, none for a zero or a
  // plain pointer.
  std::uint32_t score = 0;
};

// One module's stripped data, indexed by the values its words hold and the texts it holds.
struct TargetData {
  const Program* program;
  // The address of words[0]; word i lies at lo + 4 * i.
  std::uint32_t lo = 0;
  std::vector<std::uint32_t> words;
  // Maps a value to its indices in words. Zero words are not entered.
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> by_value;
  StringIndex strings;

  bool pointer_matches(std::uint32_t u) const {
    // A null is accepted where volume 1 has a pointer.
    if (u == 0) return true;
    // The unsigned subtraction tests both ends at once: with a start of 0x1000, u = 0xff0 wraps to
    // 0xfffffff0, which is not below the size.
    if (auto range = program->overlay_range(); range && u - range->start < range->size) return true;
    const MainSegment m = program->main_segment();
    return u - m.vaddr < m.memory_size;
  }

  // The caller must make sure that i + s.size() does not pass the end of words; nothing is checked
  // here.
  bool matches(const Signature& s, std::size_t i) const {
    for (std::size_t k = 0; k < s.size(); ++k) {
      const std::uint32_t u = words[i + k];
      if (std::holds_alternative<Pointer>(s[k])) {
        if (!pointer_matches(u)) return false;
      } else if (auto* w = std::get_if<Word>(&s[k])) {
        if (u != w->value) return false;
      } else {
        if (u == 0) return false;
        auto text = printable_cstr(*program, u);
        if (!text || *text != std::get<Text>(s[k]).bytes) return false;
      }
    }
    return true;
  }
};

std::string read_failed(std::uint8_t volume, const std::string& error) {
  return fmt::format("{}: {}", Volume::from_index(volume).upper(), error);
}

}  // namespace

// Returns only the new entries and leaves the list as it was. names and used grow with each find,
// so one pass gives no name or address twice within a section.
std::expected<std::vector<CarriedSymbol>, std::string> content_pass(std::uint8_t volume,
                                                                     std::span<const CarriedSymbol> list) {
  // 1. What the list carries.
  std::set<std::pair<std::string, std::string>> names;
  std::set<std::pair<std::string, std::uint32_t>> used;
  std::map<std::pair<std::string, std::string>, std::uint32_t> functions;
  std::optional<std::uint32_t> lowest_carried;
  for (const CarriedSymbol& s : list) {
    names.emplace(s.section, s.name);
    if (s.type == "FUNC") functions.emplace(std::pair{s.section, s.name}, s.va);
    // Functions count too, so an address they hold is closed to globals.
    used.emplace(s.section, s.va);
    if (s.section == "main" && s.type == "OBJECT" && (!lowest_carried || s.va < *lowest_carried)) lowest_carried = s.va;
  }
  std::vector<CarriedSymbol> made;
  std::vector<std::optional<std::string_view>> modules = {std::nullopt};
  for (std::string_view m : volume::kModules) modules.emplace_back(m);
  for (const auto& module : modules) {
    const std::string section(module.value_or("main"));
    // 2.1 and 2.2. Both programs and their data ranges.
    ProgramHandle source = program_for_section(0, section);
    // Both handles stay in scope for the whole round, because sp, tp and the candidates refer to
    // what they hold.
    ProgramHandle target = program_for_section(volume, section);
    const Program& sp = *source.program;
    const Program& tp = *target.program;
    std::uint32_t slo, shi, tlo, thi;
    if (sp.overlay() && tp.overlay()) {
      slo = sp.overlay()->data_start(), shi = slo + sp.overlay()->data_size;
      tlo = tp.overlay()->data_start(), thi = tlo + tp.overlay()->data_size;
    } else {
      const Symbol* first = nullptr;
      for (const Symbol& s : sp.symbols())
        if (s.type == 1 && s.size != 0 && sp.section_label(s.section) == "main") {
          first = &s;
          break;
        }
      if (!first) fatal("Saltwhirl's main executable has no sized globals");
      slo = lowest_global(sp, first->value);
      // The stripped volume's data is taken to start at its lowest carried main global, or at
      // volume 1's start if none is carried.
      tlo = lowest_carried.value_or(slo);
      // Bounded by file size and not memory size, since the words past it are bss with no contents
      // in the file to compare.
      shi = sp.main_segment().vaddr + sp.main_segment().file_size;
      thi = tp.main_segment().vaddr + tp.main_segment().file_size;
    }
    // 2.3. Volume 1's pointer words; the stripped data as words and as texts.
    std::unordered_map<std::uint32_t, std::uint32_t> pointers;
    // The relocations tell which words are addresses; by value alone, a pointer looks like any
    // number.
    for (const Relocation& r : sp.relocations())
      if (r.type == elf::kRMips32 && r.resolved && r.target != 0 && r.place >= slo && r.place < shi) pointers.emplace(r.place, r.target);
    TargetData data{&tp, tlo, {}, {}, {}};
    // An empty or inverted range leaves the data empty, so nothing matches, and keeps the
    // subtraction from wrapping.
    if (thi > tlo) {
      auto bytes = tp.read(tlo, thi - tlo);
      if (!bytes) return std::unexpected(read_failed(volume, bytes.error()));
      // Little-endian, so bytes 78 56 34 12 give 0x12345678. A tail of one to three bytes is
      // dropped.
      for (std::size_t i = 0; i + 4 <= bytes->size(); i += 4)
        data.words.push_back((*bytes)[i] | (*bytes)[i + 1] << 8 | (*bytes)[i + 2] << 16 |
                             static_cast<std::uint32_t>((*bytes)[i + 3]) << 24);
      string_index(*bytes, tlo, data.strings);
    }
    for (std::size_t i = 0; i < data.words.size(); ++i)
      if (data.words[i] != 0) data.by_value[data.words[i]].push_back(i);
    const MainSegment main = tp.main_segment();
    auto image = tp.read(main.vaddr, main.file_size);
    if (!image) return std::unexpected(read_failed(volume, image.error()));
    // The main image is indexed for overlays too, because their globals may point at texts in the
    // main executable.
    string_index(*image, main.vaddr, data.strings);
    // 2.4 and 2.5. The candidates of the module's section, described word by word.
    const std::string label = module ? fmt::format("{}.prg", *module) : "main";
    std::vector<Candidate> candidates;
    std::unordered_map<Signature, std::uint32_t, SignatureHash> seen;
    for (const Symbol& s : sp.symbols()) {
      if (s.type != 1 || s.size < kSmallest || s.name.starts_with('@')) continue;
      // The whole global must lie in the range; its end is summed in 64 bits so that it cannot
      // wrap.
      if (sp.section_label(s.section) != label || s.value < slo || std::uint64_t{s.value} + s.size > shi) continue;
      Candidate c{{}, &s, 0};
      // Only whole words are described: a global of 10 bytes gives two items, and its last two
      // bytes are not compared.
      for (std::uint32_t k = 0; k < s.size / 4; ++k) {
        const std::uint32_t at = s.value + 4 * k;
        if (auto p = pointers.find(at); p != pointers.end()) {
          // A pointer to a function the list carries holds that function's carried
          // address: a table of handlers or constructors is known by whom it names.
          auto hit = sp.symbol_at(p->second);
          auto carried = hit && hit->offset == 0 && hit->symbol->type == elf::kSttFunc
                             ? functions.find({hit->symbol->module.empty() ? "main" : hit->symbol->module, hit->symbol->name})
                             : functions.end();
          if (carried != functions.end()) {
            c.signature.push_back(Word{carried->second});
            c.score += 2;
          } else if (auto text = printable_cstr(sp, p->second)) {
            c.signature.push_back(Text{std::move(*text)});
            c.score += 2;
          } else {
            c.signature.push_back(Pointer{});
          }
          continue;
        }
        auto word = sp.read_u32(at);
        if (!word) volume1_word_failed(s.name, word.error());
        c.signature.push_back(Word{*word});
        c.score += *word != 0 ? 1 : 0;
      }
      // Counted for each candidate, even one already named, because a description shared by two
      // globals of volume 1 identifies neither.
      ++seen[c.signature];
      candidates.push_back(std::move(c));
    }
    // 2.6 and 2.7. Each one-of-a-kind description, tried where its anchor lies.
    for (const Candidate& c : candidates) {
      // One nonzero word alone scores 1 and is too weak to go by, while two such words or a single
      // text are enough.
      if (c.score < 2 || names.contains({section, c.symbol->name}) || seen[c.signature] > 1) continue;
      std::size_t k = 0;
      // Finds the anchor, the first item that can be looked up: plain pointers have no value, and
      // zeros are not indexed. For Pointer, Word 0, Word 7 this gives k = 2.
      while (k < c.signature.size() && (std::holds_alternative<Pointer>(c.signature[k]) ||
                                        (std::holds_alternative<Word>(c.signature[k]) &&
                                         std::get<Word>(c.signature[k]).value == 0)))
        ++k;
      if (k == c.signature.size()) continue;
      // Signed, because the anchor may sit nearer the start of the data than k. With k = 2, a hit
      // at word 10 suggests a start at 8, but one at word 1 gives -1, which is dropped below.
      std::vector<std::int64_t> starts;
      auto from_value = [&](std::uint32_t v) {
        if (auto at = data.by_value.find(v); at != data.by_value.end())
          for (std::size_t j : at->second) starts.push_back(static_cast<std::int64_t>(j) - static_cast<std::int64_t>(k));
      };
      if (auto* t = std::get_if<Text>(&c.signature[k])) {
        // A text takes two steps: from its bytes to the addresses where it lies, then to the words
        // that hold one of them.
        if (auto at = data.strings.find(t->bytes); at != data.strings.end())
          for (std::uint32_t a : at->second) from_value(a);
      } else {
        from_value(std::get<Word>(c.signature[k]).value);
      }
      std::optional<std::uint32_t> hit;
      bool twice = false;
      for (std::int64_t i : starts) {
        // This is the bounds check that matches() relies on.
        if (i < 0 || static_cast<std::size_t>(i) + c.signature.size() > data.words.size()) continue;
        if (!data.matches(c.signature, static_cast<std::size_t>(i))) continue;
        const std::uint32_t at = tlo + 4 * static_cast<std::uint32_t>(i);
        // Meeting the same address again is no conflict; only a different one makes the global
        // ambiguous.
        if (hit && *hit != at) {
          twice = true;
          break;
        }
        hit = at;
      }
      // An address the list or an earlier find already uses in this section is not given a second
      // name.
      if (!hit || twice || used.contains({section, *hit})) continue;
      // The size is volume 1's, as the stripped data has none to offer.
      made.push_back({c.symbol->name, section, "OBJECT", "content", *hit, c.symbol->size});
      used.emplace(section, *hit);
      names.emplace(section, c.symbol->name);
    }
  }
  return made;
}

}  // namespace tovel::syms
