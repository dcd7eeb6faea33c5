// Steps 3 and 4 of the carrying: volume-1 data that neither a name nor the code carried,
// found by what it holds. Plain data is searched byte for byte; a table of text pointers,
// whose words differ between volumes, is found through the texts it points at.
#include <algorithm>
#include <map>
#include <unordered_map>

#include <fmt/format.h>

#include "carry_steps.h"
#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/volume.h"

namespace tovel::carry::detail {

namespace {

// Fewer texts than this cannot outvote chance; a third of them must agree, and at least
// this many.
constexpr std::size_t kVoteTexts = 6;
constexpr std::uint32_t kVoteFloor = 3;
constexpr std::size_t kTextBytes = 8;  // a table's texts together, below which they say too little

// One word of a table of text pointers: null, or the module whose text it points at and
// the text.
struct Pointer {
  std::uint32_t module = 0;
  std::string text;
  auto operator<=>(const Pointer&) const = default;
};
using Element = std::optional<Pointer>;

struct PointerTable {
  const Symbol* symbol = nullptr;
  std::vector<Element> elements;
};

// The volume's words that point at each text, per pair of modules (the words' module, the
// texts' module), each pair's image read on its first request.
class TextPointers {
 public:
  explicit TextPointers(const Run& run) : run_(run) {}

  const std::vector<std::uint32_t>& at(std::uint32_t q, std::uint32_t r, const std::string& text) {
    auto it = index_.find({q, r});
    if (it == index_.end()) it = index_.emplace(std::pair{q, r}, build(q, r)).first;
    auto found = it->second.find(text);
    return found == it->second.end() ? none_ : found->second;
  }

 private:
  std::unordered_map<std::string, std::vector<std::uint32_t>> build(std::uint32_t q, std::uint32_t r) {
    const ProgramHandle qq = program_of(run_.volume, module_name(q));
    const ProgramHandle qr = program_of(run_.volume, module_name(r));
    const ImageSpan from = image_span(*qq.program), to = image_span(*qr.program);
    const std::vector<std::uint8_t> bytes = image_bytes(run_, *qq.program);
    std::unordered_map<std::string, std::vector<std::uint32_t>> out;
    for (std::size_t off = 0; off + 4 <= bytes.size(); off += 4) {
      const std::uint32_t w = le::u32(bytes.data() + off);
      if (!to.contains(w)) continue;
      auto text = read_text(*qr.program, w);
      if (text && !text->empty()) out[*text].push_back(from.start + static_cast<std::uint32_t>(off));
    }
    return out;
  }

  const Run& run_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::unordered_map<std::string, std::vector<std::uint32_t>>> index_;
  const std::vector<std::uint32_t> none_;
};

// Step 3: plain data objects of at least 8 bytes that occur exactly once in the image.
void carry_plain_data(Run& run, std::uint32_t mi) {
  const auto module = module_name(mi);
  const ProgramHandle p1 = program_of(0, module), pt = program_of(run.volume, module);
  const std::uint16_t section = module_section(*p1.program, module);
  const std::vector<std::uint8_t> image = image_bytes(run, *pt.program);
  const std::uint32_t start = image_span(*pt.program).start;
  const ContentIndex index(image);
  const auto relocs = relocated_words(module);
  for (const Symbol& g : p1.program->symbols()) {
    if (g.section != section || g.type != elf::kSttObject || g.size < 8) continue;
    if (run.map.contains({mi, g.value})) continue;
    const bool wraps = std::uint64_t{g.value} + g.size > 0xFFFFFFFFull;
    const std::uint32_t words = wraps ? 0 : g.size / 4 + (g.size % 4 != 0);
    bool pointers = false;
    for (std::uint32_t k = 0; k < words && !relocs->empty() && !pointers; ++k) pointers = relocs->contains(g.value + 4 * k);
    if (pointers) continue;
    auto bytes = p1.program->read(g.value, g.size);
    if (!bytes || std::all_of(bytes->begin(), bytes->end(), [](std::uint8_t b) { return b == 0; })) continue;
    auto found = index.find(*bytes);
    if (!found || found->again) continue;
    run.map[{mi, g.value}] = {g.size, start + static_cast<std::uint32_t>(found->first)};
  }
}

// Which module's symbols a section index of volume 1's main program holds.
std::unordered_map<std::uint16_t, std::uint32_t> section_modules() {
  const ProgramHandle main = program_of(0, std::nullopt);
  std::unordered_map<std::uint16_t, std::uint32_t> out;
  out.emplace(module_section(*main.program, std::nullopt), 0);
  for (std::uint32_t mi = 1; mi < kModuleCount; ++mi) out.emplace(module_section(*main.program, module_name(mi)), mi);
  return out;
}

// The module's objects that are tables of nulls and text pointers, with their texts.
std::vector<PointerTable> pointer_tables(const Run& run, std::uint32_t mi,
                                         const std::unordered_map<std::uint16_t, std::uint32_t>& modules) {
  const auto module = module_name(mi);
  const ProgramHandle p1 = program_of(0, module);
  const std::uint16_t section = module_section(*p1.program, module);
  const auto relocs = relocated_words(module);
  std::vector<PointerTable> out;
  for (const Symbol& g : p1.program->symbols()) {
    if (g.section != section || g.type != elf::kSttObject || g.size < 4 || g.size % 4 != 0) continue;
    if (run.map.contains({mi, g.value})) continue;
    PointerTable t{&g, {}};
    std::size_t text_bytes = 0;
    bool table = true;
    for (std::uint32_t k = 0; k < g.size / 4 && table; ++k) {
      const std::uint32_t at = g.value + 4 * k;
      auto w = p1.program->read_u32(at);
      if (!w) {
        table = false;
        break;
      }
      auto reloc = relocs->empty() ? relocs->end() : relocs->find(at);
      if (reloc == relocs->end()) {
        table = *w == 0;
        t.elements.emplace_back(std::nullopt);
        continue;
      }
      auto holder = modules.find(reloc->second);
      if (holder == modules.end()) {
        table = false;
        break;
      }
      const ProgramHandle q = program_of(0, module_name(holder->second));
      auto hit = q.program->symbol_at(*w, 0);
      auto text = read_text(*q.program, *w);
      if ((hit && hit->symbol->type == elf::kSttFunc) || !text) {
        table = false;
        break;
      }
      text_bytes += text->size();
      t.elements.emplace_back(Pointer{holder->second, std::move(*text)});
    }
    if (table && text_bytes >= kTextBytes) out.push_back(std::move(t));
  }
  return out;
}

// Whether the volume's words at the base hold the table: nulls as zeros, pointers into
// the right module's image, their texts compared when `texts` is set.
bool table_at(const Run& run, const Program& pt, std::uint32_t base, const std::vector<Element>& elements, bool texts) {
  for (std::size_t j = 0; j < elements.size(); ++j) {
    const std::uint64_t a = std::uint64_t{base} + 4 * j;
    if (a > 0xFFFFFFFFull) return false;
    auto w = pt.read_u32(static_cast<std::uint32_t>(a));
    if (!w) return false;
    const Element& e = elements[j];
    if (!e) {
      if (texts && *w != 0) return false;
      continue;
    }
    if (!texts && *w == 0) continue;
    const ProgramHandle r = program_of(run.volume, module_name(e->module));
    if (!image_span(*r.program).contains(*w)) return false;
    if (texts && read_text(*r.program, *w) != e->text) return false;
  }
  return true;
}

// The base most of the table's texts point from, when enough of them agree and clearly.
std::optional<std::uint32_t> voted_base(const Run& run, const Program& pt, std::uint32_t mi, const PointerTable& t,
                                        TextPointers& pointers) {
  std::vector<std::pair<std::size_t, const Pointer*>> texts;
  for (std::size_t j = 0; j < t.elements.size(); ++j)
    if (t.elements[j] && !t.elements[j]->text.empty()) texts.emplace_back(j, &*t.elements[j]);
  if (texts.size() < kVoteTexts) return std::nullopt;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> votes;  // base, count, first voted first
  std::unordered_map<std::uint32_t, std::size_t> slot;
  for (const auto& [j, e] : texts) {
    for (std::uint32_t c : pointers.at(mi, e->module, e->text)) {
      if (c < 4 * j) continue;
      const std::uint32_t base = c - static_cast<std::uint32_t>(4 * j);
      auto [it, fresh] = slot.try_emplace(base, votes.size());
      if (fresh) votes.emplace_back(base, 0);
      ++votes[it->second].second;
    }
  }
  auto top = vote_winner(std::move(votes), texts.size());
  if (!top || !table_at(run, pt, *top, t.elements, false)) return std::nullopt;
  return top;
}

// Step 4 for one module.
void carry_text_tables(Run& run, std::uint32_t mi, const std::unordered_map<std::uint16_t, std::uint32_t>& modules,
                       TextPointers& pointers) {
  const std::vector<PointerTable> tables = pointer_tables(run, mi, modules);
  std::map<std::vector<Element>, std::size_t> alike;
  for (const PointerTable& t : tables) ++alike[t.elements];
  const ProgramHandle pt = program_of(run.volume, module_name(mi));
  std::map<std::uint32_t, std::vector<std::uint32_t>> claims;
  for (const PointerTable& t : tables) {
    std::size_t k = 0;
    while (!t.elements[k] || t.elements[k]->text.empty()) ++k;
    std::vector<std::uint32_t> bases;
    for (std::uint32_t c : pointers.at(mi, t.elements[k]->module, t.elements[k]->text)) {
      if (c < 4 * k) continue;
      const std::uint32_t base = c - static_cast<std::uint32_t>(4 * k);
      if (table_at(run, *pt.program, base, t.elements, true)) bases.push_back(base);
    }
    if (bases.empty()) {
      if (auto voted = voted_base(run, *pt.program, mi, t, pointers)) bases.push_back(*voted);
    }
    // Tables alike, or several places that hold it: the carried object nearest before
    // it says which.
    if (bases.size() > 1 || alike.at(t.elements) > 1) bases = beside_neighbour(run.map, mi, t.symbol->value, bases);
    if (bases.size() != 1) continue;
    run.map[{mi, t.symbol->value}] = {t.symbol->size, bases[0]};
    claims[bases[0]].push_back(t.symbol->value);
  }
  // Two tables at one place: neither can be told right.
  for (const auto& [base, addresses] : claims)
    if (addresses.size() > 1)
      for (std::uint32_t a : addresses) run.map.erase({mi, a});
}

}  // namespace

std::optional<std::uint32_t> vote_winner(std::vector<std::pair<std::uint32_t, std::uint32_t>> votes, std::size_t texts) {
  if (votes.empty()) return std::nullopt;
  std::stable_sort(votes.begin(), votes.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  const std::uint32_t top = votes[0].second;
  if (top < std::max<std::uint32_t>(static_cast<std::uint32_t>(texts / 3), kVoteFloor)) return std::nullopt;
  if (votes.size() > 1 && 2 * votes[1].second > top) return std::nullopt;
  return votes[0].first;
}

std::vector<std::uint32_t> beside_neighbour(const CarryMap& map, std::uint32_t mi, std::uint32_t address,
                                            std::vector<std::uint32_t> bases) {
  auto after = map.lower_bound({mi, address});
  if (after == map.begin() || std::prev(after)->first.first != mi) return {};
  const auto& [key, value] = *std::prev(after);
  std::erase_if(bases, [&](std::uint32_t b) { return b - value.target != address - key.second; });
  return bases;
}

ImageSpan image_span(const Program& program) {
  if (const OverlayModule* overlay = program.overlay())
    return {overlay->text_start(), overlay->text_size + overlay->data_size};
  const MainSegment main = program.main_segment();
  return {main.vaddr, main.file_size};
}

std::vector<std::uint8_t> image_bytes(const Run& run, const Program& program) {
  const ImageSpan span = image_span(program);
  auto bytes = program.read(span.start, span.size);
  if (!bytes) fatal(fmt::format("{}: its own span: {}", run.vol, bytes.error()));
  return std::move(*bytes);
}

void carry_content(Run& run) {
  for (std::uint32_t mi = 0; mi < kModuleCount; ++mi) carry_plain_data(run, mi);
  const auto modules = section_modules();
  TextPointers pointers(run);
  for (std::uint32_t mi = 0; mi < kModuleCount; ++mi) carry_text_tables(run, mi, modules, pointers);
}

}  // namespace tovel::carry::detail
