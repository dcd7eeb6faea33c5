// Misplaced pairs swapped and runs filled by volume 1's data layout: two data-pass globals
// of one size whose contents fit each other's places change places, and the globals that
// lie between two globals shifted alike are placed by the same shift.
#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "tovel/gen/syms_driver.h"
#include "tovel/gen/syms_passes.h"

namespace tovel::syms {

namespace {

constexpr double kFits = 0.9;
constexpr std::int64_t kSwapReach = 1024, kGapReach = 8192;
constexpr std::uint32_t kTextRead = 64;

constexpr bool control(std::uint8_t b) { return b < 0x20 && b != 9 && b != 10 && b != 13; }

bool outside(const Program& p, std::uint32_t y) {
  if (auto range = p.overlay_range(); range && y - range->start < range->size) return false;
  const MainSegment m = p.main_segment();
  return y - m.vaddr >= m.memory_size;
}

// Whether a pointer word of volume 1 (x) and its stripped counterpart (y) point alike.
bool pointers_agree(const SimilarityContext& ctx, std::string_view s, const Program& source, const Program& target,
                    std::uint32_t x, std::uint32_t y) {
  if (x == 0) return y == 0;
  if (y == 0 || outside(target, y)) return false;
  if (ctx.pointer_places.contains({std::string(s), x}) || ctx.pointer_places.contains({"main", x})) return true;
  auto bytes = source.read(x, kTextRead);
  if (!bytes || bytes->empty()) return true;
  auto end = std::find(bytes->begin(), bytes->end(), std::uint8_t{0});
  std::string text(bytes->begin(), end);
  if (text.empty() || std::ranges::any_of(text, [](char c) { return control(static_cast<std::uint8_t>(c)); }))
    return true;
  auto there = target.read_cstr(y, kTextRead);
  return there && std::string(there->begin(), there->end()) == text;
}

}  // namespace

std::optional<double> data_similarity(const SimilarityContext& ctx, std::string_view s, std::uint32_t a,
                                      std::uint32_t n, std::int64_t b) {
  if (b < 0 || b > 0xFFFFFFFFll) return std::nullopt;
  const std::uint32_t at = static_cast<std::uint32_t>(b);
  ProgramHandle source = program_for_section(0, s);
  ProgramHandle target = program_for_section(ctx.volume, s);
  if (n < 4) {
    auto x = source->read(a, n);
    auto y = target->read(at, n);
    if (!x || !y) return std::nullopt;
    return *x == *y ? 1.0 : 0.0;
  }
  const std::uint32_t w = n / 4;
  std::uint32_t matches = 0;
  for (std::uint32_t k = 0; k < w; ++k) {
    auto x = source->read_u32(a + 4 * k);
    auto y = target->read_u32(at + 4 * k);
    if (ctx.pointer_places.empty()) {
      if (x && y && *x == *y) ++matches;
      continue;
    }
    if (!x || !y) return std::nullopt;
    if (!ctx.pointer_places.contains({std::string(s), a + 4 * k})) {
      matches += *x == *y ? 1 : 0;
    } else {
      matches += pointers_agree(ctx, s, *source.program, *target.program, *x, *y) ? 1 : 0;
    }
  }
  return static_cast<double>(matches) / w;
}

LayoutResult layout_pass(std::uint8_t volume, std::vector<CarriedSymbol>& list) {
  // 1. Volume 1's globals by module, the names each module has once, its pointer words.
  ProgramHandle v1 = program_for_section(0, "main");
  InsertionOrderedMap<std::string, std::vector<const Symbol*>> groups;
  std::unordered_map<SectionName, std::uint32_t, KeyHash<SectionName>> name_counts;
  for (const Symbol& s : v1->symbols()) {
    if (s.type != 1 || s.size == 0) continue;
    const std::string label = v1->section_label(s.section);
    std::string module;
    if (label.ends_with(".prg")) {
      module = std::string(known_section(std::string_view(label).substr(0, label.size() - 4)));
    } else if (label == "main") {
      module = "main";
    } else {
      continue;
    }
    ++name_counts[{module, s.name}];
    groups.get_or_insert_empty(module).push_back(&s);
  }
  SimilarityContext ctx{volume, {}};
  groups.walk([&](const std::string& m, const auto&) {
    ProgramHandle p = program_for_section(0, m);
    for (const Relocation& r : p->relocations())
      if (r.type == elf::kRMips32 && r.resolved && r.target != 0) ctx.pointer_places.emplace(m, r.place);
  });
  const GlobalIndex index = global_index(list);
  std::unordered_map<SectionName, std::uint32_t, KeyHash<SectionName>> working;
  index.address.walk([&](const SectionName& k, std::uint32_t va) { working[k] = va; });
  InsertionOrderedMap<SectionName, std::pair<std::uint32_t, std::uint32_t>> moved;
  auto how_of = [&](const SectionName& k) -> const std::string* {
    auto h = index.how.find(k);
    return h == index.how.end() ? nullptr : &h->second;
  };
  auto sim = [&](std::string_view m, const Symbol& s, std::int64_t at) {
    return data_similarity(ctx, m, s.value, s.size, at);
  };
  const std::uint32_t overlays_start = program_for_section(volume, "main")->overlay_space().start;

  // 2. Module by module.
  groups.walk([&](const std::string& m, const std::vector<const Symbol*>& all) {
    std::vector<const Symbol*> S;
    for (const Symbol* s : all)
      if (name_counts[{m, s->name}] == 1) S.push_back(s);
    std::ranges::stable_sort(S, {}, &Symbol::value);
    // 2.1. Swaps within buckets of one size.
    InsertionOrderedMap<std::uint32_t, std::vector<const Symbol*>> buckets;
    for (const Symbol* s : S) {
      const std::string* how = how_of({m, s->name});
      if (how && *how == "data" && !s->name.starts_with('@')) buckets.get_or_insert_empty(s->size).push_back(s);
    }
    buckets.walk([&](std::uint32_t, const std::vector<const Symbol*>& b) {
      for (std::size_t x = 0; x < b.size(); ++x) {
        for (std::size_t y = x + 1; y < b.size(); ++y) {
          const Symbol& p = *b[x];
          const Symbol& q = *b[y];
          if (moved.contains({m, p.name}) || moved.contains({m, q.name})) continue;
          const std::uint32_t A = working.at({m, p.name}), B = working.at({m, q.name});
          if (std::llabs(std::int64_t{A} - std::int64_t{B}) > kSwapReach) continue;
          auto pp = sim(m, p, A), qq = sim(m, q, B), pq = sim(m, p, B), qp = sim(m, q, A);
          if (!pp || !qq || !pq || !qp) continue;
          if (std::min(*pq, *qp) >= kFits && *pq > *pp && *qp > *qq) {
            moved.insert({m, p.name}, {B, p.size});
            moved.insert({m, q.name}, {A, q.size});
          }
        }
      }
    });
    // 2.2. The swaps take effect for what follows.
    moved.walk([&](const SectionName& k, const auto& v) {
      if (k.first == m) working[k] = v.first;
    });
    // 2.3. The carried globals around, by address; main's also by name.
    std::vector<std::pair<std::uint32_t, std::string>> neighbours;
    std::unordered_map<std::string, std::uint32_t> name_map;
    index.address.walk([&](const SectionName& k, std::uint32_t) {
      const std::uint32_t at = working.at(k);
      if (k.first == m || (m == "main" && at < overlays_start)) neighbours.emplace_back(at, k.second);
      if (m == "main" && k.first != "main" && at < overlays_start) name_map.emplace(k.second, at);
    });
    std::ranges::stable_sort(neighbours, {}, &std::pair<std::uint32_t, std::string>::first);
    auto working_of = [&](const Symbol& s) -> std::optional<std::uint32_t> {
      auto w = working.find({m, s.name});
      if (w == working.end()) return std::nullopt;
      return w->second;
    };
    // 2.4. Anchors: globals whose carried place reproduces their contents.
    std::vector<std::pair<std::size_t, std::int64_t>> anchors;
    for (std::size_t i = 0; i < S.size(); ++i) {
      auto w = working_of(*S[i]);
      if (!w) continue;
      auto score = sim(m, *S[i], *w);
      if (score && *score >= kFits) anchors.emplace_back(i, std::int64_t{*w} - std::int64_t{S[i]->value});
    }
    // 2.5. Gaps between two anchors shifted alike.
    for (std::size_t a = 0; a < anchors.size(); ++a) {
      const auto [i, d] = anchors[a];
      std::optional<std::size_t> j;
      for (std::size_t b = a + 1; b < anchors.size() && !j; ++b)
        if (anchors[b].second == d) j = anchors[b].first;
      if (!j || *j == i + 1) continue;
      if (std::int64_t{S[*j]->value} - std::int64_t{S[i]->value} > kGapReach) continue;
      std::size_t end = *j;
      std::int64_t limit = S[*j]->value;
      if (!name_map.empty()) {
        for (std::size_t g = i + 1; g < *j; ++g) {
          auto there = name_map.find(S[g]->name);
          if (there != name_map.end() && std::int64_t{there->second} != S[g]->value + d) {
            end = g;
            limit = S[g]->value;
            break;
          }
        }
      }
      auto in_gap = [&](std::string_view name) {
        for (std::size_t g = i + 1; g < end; ++g)
          if (S[g]->name == name) return true;
        return false;
      };
      const std::int64_t low = S[i]->value + d, high = limit + d;
      bool clear = true;
      for (const auto& [at, name] : neighbours)
        if (at > low && at < high && !in_gap(name)) clear = false;
      for (std::size_t g = i + 1; g < end && clear; ++g) {
        auto w = working_of(*S[g]);
        if (!w || std::int64_t{*w} == S[g]->value + d) continue;
        const std::string* how = how_of({m, S[g]->name});
        if (!how || *how != "data" || moved.contains({m, S[g]->name})) clear = false;
      }
      if (!clear) continue;
      for (std::size_t g = i + 1; g < end; ++g) {
        const Symbol& s = *S[g];
        const std::int64_t to = s.value + d;
        auto w = working_of(s);
        if (w && std::int64_t{*w} == to) continue;
        if (moved.contains({m, s.name}) || s.name.starts_with('@')) continue;
        auto score = sim(m, s, to);
        if (!score || *score < kFits) continue;
        if (w) {
          auto now = sim(m, s, *w);
          if (!now || *now >= *score) continue;
        }
        moved.insert({m, s.name}, {static_cast<std::uint32_t>(to), s.size});
      }
    }
  });

  // 3 and 4. The list with the moves, and the two counts.
  std::vector<CarriedSymbol> out;
  for (CarriedSymbol& e : list)
    if (!moved.contains({e.section, e.name})) out.push_back(std::move(e));
  LayoutResult result;
  moved.walk([&](const SectionName& k, const auto& v) {
    out.push_back({k.second, k.first, "OBJECT", "layout", v.first, v.second});
    if (index.how.contains(k)) ++result.moved;
  });
  result.named = static_cast<std::uint32_t>(moved.size()) - result.moved;
  sort_by_section(out);
  list = std::move(out);
  return result;
}

}  // namespace tovel::syms
