// Each naming pass alone on the compiled pair, its input a carried list made here from
// the answer key, so that no fault of an earlier step can hide or fake what it finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "compiled_pair.h"
#include "pair_fixture.h"
#include "tovel/gen/codescan.h"
#include "tovel/gen/syms_passes.h"
#include "tovel/gen/volume.h"
#include "tovel/gen/xfer_exact.h"

namespace tovel {
namespace {

using syms::CarriedSymbol;
using test::key_of;
using test::on_fresh_thread;
using test::pair;
const std::vector<std::string>& kSymsPassesSections = test::kPairSections;

// Both discs registered without the carrying: the passes read volume 2's programs as the
// stripped disc has them.
struct StrippedPair {
  StrippedPair() {
    source::set_disc(Volume::from_index(0), pair().volume1);
    source::set_disc(Volume::from_index(1), pair().volume2);
  }
  ~StrippedPair() {
    for (auto v : Volume::all()) source::set_disc(v, {});
  }
};

// The answer key as a carried list: every function ("exact") and global ("data") of the
// sections where the twin has it.
std::vector<CarriedSymbol> key_list(const std::vector<std::string>& sections = kSymsPassesSections) {
  std::vector<CarriedSymbol> out;
  for (const std::string& section : sections) {
    test::Key key = key_of(section);
    for (const auto& [name, s] : key.functions) out.push_back({name, section, "FUNC", "exact", s->value, s->size});
    for (const auto& [name, s] : key.globals) out.push_back({name, section, "OBJECT", "data", s->value, s->size});
  }
  return out;
}

CarriedSymbol* find(std::vector<CarriedSymbol>& list, std::string_view section, std::string_view name) {
  for (CarriedSymbol& s : list)
    if (s.section == section && s.name == name) return &s;
  return nullptr;
}
void erase(std::vector<CarriedSymbol>& list, std::string_view section, std::string_view name) {
  std::erase_if(list, [&](const CarriedSymbol& s) { return s.section == section && s.name == name; });
}

// Every entry of the list that a pass gave (how), where the key has it.
void expect_right(const std::vector<CarriedSymbol>& list, std::string_view how) {
  std::map<std::string, test::Key> keys;
  for (const CarriedSymbol& s : list) {
    if (s.how != how) continue;
    auto [k, fresh] = keys.try_emplace(s.section);
    if (fresh) k->second = key_of(s.section);
    const auto& in = s.type == "FUNC" ? k->second.functions : k->second.globals;
    auto at = in.find(s.name);
    EXPECT_TRUE(at != in.end() && at->second->value == s.va) << fmt::format("{} {} at {:08x}", s.section, s.name, s.va);
  }
}

std::size_t count_how(const std::vector<CarriedSymbol>& list, std::string_view how) {
  return static_cast<std::size_t>(std::ranges::count_if(list, [&](const CarriedSymbol& s) { return s.how == how; }));
}

// Volume 1's main functions of at least 24 bytes whose calls are all to named starts.
std::vector<const Symbol*> callers(std::size_t calls) {
  std::vector<const Symbol*> out;
  auto source = xfer::program_code(0, std::nullopt);
  for (const Symbol* s : xfer::function_symbols(*source->program)) {
    auto words = source->words_at(s->value, s->size / 4);
    if (s->size < 24 || !words) continue;
    std::size_t n = 0;
    bool named = true;
    for (std::size_t i = 0; i < words->size(); ++i) {
      if (!mips::is_jal((*words)[i])) continue;
      ++n;
      auto hit = source->program->symbol_at(mips::jal_target(s->value + 4 * static_cast<std::uint32_t>(i), (*words)[i]));
      named = named && hit && hit->offset == 0;
    }
    if (n == calls && named) out.push_back(s);
  }
  return out;
}

TEST(SymsPasses, CalleesMovesAMisplacedOrderNameToTheStartWhoseCallsAgree) {
  NEED_PAIR();
  StrippedPair keep;
  on_fresh_thread([] {
    test::Key key = key_of("main");
    // The key's main functions by address: F's name goes onto its successor's start, and
    // the successor's own name leaves the list.
    std::vector<const Symbol*> by_va;
    for (const auto& [name, s] : key.functions) by_va.push_back(s);
    std::ranges::sort(by_va, {}, &Symbol::value);
    auto next_of = [&](std::string_view name) -> const Symbol* {
      for (std::size_t k = 0; k + 1 < by_va.size(); ++k)
        if (by_va[k]->name == name) return by_va[k + 1];
      return nullptr;
    };
    auto misplaced = [&](const Symbol& f, std::string how) {
      std::vector<CarriedSymbol> list = key_list({"main"});
      const Symbol* n = next_of(f.name);
      erase(list, "main", n->name);
      CarriedSymbol* e = find(list, "main", f.name);
      e->va = n->value, e->size = n->size, e->how = std::move(how);
      return list;
    };
    const Symbol* f = nullptr;
    for (const Symbol* s : callers(2)) {
      const Symbol* n = next_of(s->name);
      if (!n || !key.functions.contains(s->name)) continue;
      auto list = misplaced(*s, "order");
      if (syms::callees_pass(1, list) == 1) {
        f = s;
        break;
      }
    }
    ASSERT_TRUE(f) << "no function of two calls to move";
    const Symbol& truth = *key.functions.at(f->name);
    const Symbol* single = nullptr;
    for (const Symbol* s : callers(1))
      if (next_of(s->name) && key.functions.contains(s->name)) single = s;
    ASSERT_TRUE(single);

    struct Case {
      const char* name;
      std::vector<CarriedSymbol> list;
      std::uint32_t moved;
    } cases[] = {
        {"an order name moves with how callees", misplaced(*f, "order"), 1},
        {"an exact name never moves", misplaced(*f, "exact"), 0},
        {"a call name never moves", misplaced(*f, "call"), 0},
        {"a function of one call is never checked", misplaced(*single, "order"), 0},
        {"the start at a neighbour's va is no candidate", misplaced(*f, "order"), 0},
    };
    cases[4].list.push_back({"Neighbour", "main", "FUNC", "exact", truth.value, truth.size});
    for (auto& c : cases) {
      SCOPED_TRACE(c.name);
      const std::vector<CarriedSymbol> before = c.list;
      EXPECT_EQ(syms::callees_pass(1, c.list), c.moved);
      if (c.moved == 0) {
        EXPECT_EQ(c.list, before);
        continue;
      }
      const CarriedSymbol* e = find(c.list, "main", f->name);
      ASSERT_TRUE(e);
      // The extent stops before the padding, so the size is the compiler's.
      EXPECT_EQ(*e, (CarriedSymbol{f->name, "main", "FUNC", "callees", truth.value, truth.size}));
    }
  });
}

TEST(SymsPasses, CrossNamesGlobalsBetweenKnownOnesWhereTheKeyHasThem) {
  NEED_PAIR();
  StrippedPair keep;
  on_fresh_thread([] {
    // Every third global of every section unnamed; or all of them, leaving only the two
    // end anchors of each function.
    auto without = [](std::size_t every) {
      std::vector<CarriedSymbol> list = key_list();
      std::size_t k = 0;
      std::erase_if(list, [&](const CarriedSymbol& s) { return s.type == "OBJECT" && k++ % every == 0; });
      return list;
    };
    for (std::size_t every : {3u, 1u}) {
      SCOPED_TRACE(every);
      std::vector<CarriedSymbol> list = without(every);
      const std::size_t before = list.size();
      const std::uint32_t named = syms::cross_pass(1, list, syms::cross_maps(list));
      EXPECT_GT(named, 0u);
      EXPECT_EQ(list.size(), before + named);
      expect_right(list, "data");
      // The unnamed literal one named function builds is never voted.
      for (std::size_t k = before; k < list.size(); ++k) EXPECT_FALSE(list[k].name.starts_with('@')) << list[k].name;
      // New entries come after the rest and never name a global twice.
      std::set<std::pair<std::string, std::string>> seen;
      for (const CarriedSymbol& s : list)
        if (s.type == "OBJECT") {
          EXPECT_TRUE(seen.emplace(s.section, s.name).second) << s.name;
        }
    }
    // A voted address that any entry holds, a function's included, is not used.
    std::vector<CarriedSymbol> list = without(3);
    std::vector<CarriedSymbol> found = list;
    syms::cross_pass(1, found, syms::cross_maps(found));
    ASSERT_GT(found.size(), list.size());
    const CarriedSymbol first = found[list.size()];
    list.push_back({"Squatter", first.section, "FUNC", "exact", first.va, 4});
    syms::cross_pass(1, list, syms::cross_maps(list));
    EXPECT_FALSE(find(list, first.section, first.name)) << first.name;
  });
}

TEST(SymsPasses, CodeMovesDataGlobalsBackWhereTheCodeBuildsThem) {
  NEED_PAIR();
  StrippedPair keep;
  on_fresh_thread([] {
    constexpr std::uint32_t kAside = 0x10000;
    // Every global put aside by the same distance, with a given how.
    auto aside = [&](std::string how) {
      std::vector<CarriedSymbol> list = key_list();
      for (CarriedSymbol& s : list)
        if (s.type == "OBJECT") s.va += kAside, s.how = how;
      return list;
    };
    std::vector<CarriedSymbol> moved = aside("data");
    const std::uint32_t count = syms::code_pass(1, moved, syms::code_maps(moved));
    EXPECT_GT(count, 0u);
    EXPECT_EQ(count_how(moved, "code"), count);
    expect_right(moved, "code");
    const CarriedSymbol* back = nullptr;
    for (const CarriedSymbol& s : moved)
      if (s.how == "code") back = &s;
    ASSERT_TRUE(back);

    struct Case {
      const char* name;
      std::vector<CarriedSymbol> list;
    } cases[] = {
        {"a name of another how never moves", aside("content")},
        {"a global already there is not counted", key_list()},
        {"another global at the voted address blocks", aside("data")},
    };
    cases[2].list.push_back({"Blocker", back->section, "OBJECT", "content", back->va, 4});
    for (auto& c : cases) {
      SCOPED_TRACE(c.name);
      const CarriedSymbol* was = find(c.list, back->section, back->name);
      ASSERT_TRUE(was);
      const CarriedSymbol before = *was;
      syms::code_pass(1, c.list, syms::code_maps(c.list));
      EXPECT_EQ(*find(c.list, back->section, back->name), before);
    }
  });
}

TEST(SymsPasses, RefNamesFunctionsByTheGlobalsOnlyTheyBuild) {
  NEED_PAIR();
  StrippedPair keep;
  on_fresh_thread([] {
    // No function of main named: each global one function builds on both sides votes.
    // Discovery misses a start of this pair, which leaves that function's globals built
    // inside the function before it; the builders' offsets keep its name off that start,
    // so every name given here is the key's.
    std::vector<CarriedSymbol> list = key_list();
    std::erase_if(list, [](const CarriedSymbol& s) { return s.section == "main" && s.type == "FUNC"; });
    const std::size_t before = list.size();
    auto named = syms::ref_pass(1, list);
    ASSERT_TRUE(named) << named.error();
    EXPECT_GT(*named, 0u);
    EXPECT_EQ(list.size(), before + *named);
    expect_right(list, "ref");
    const CarriedSymbol f = list[before];

    // One function unnamed is found alone; a start carried under another name is not
    // named again.
    std::vector<CarriedSymbol> one = key_list();
    erase(one, "main", f.name);
    ASSERT_TRUE(syms::ref_pass(1, one));
    ASSERT_TRUE(find(one, "main", f.name));
    EXPECT_EQ(find(one, "main", f.name)->how, "ref");
    std::vector<CarriedSymbol> squatted = key_list();
    erase(squatted, "main", f.name);
    squatted.push_back({"Squatter", "main", "FUNC", "exact", f.va, 8});
    ASSERT_TRUE(syms::ref_pass(1, squatted));
    EXPECT_FALSE(find(squatted, "main", f.name));
  });
}

TEST(SymsPasses, RefFindsLiteralsOfThreeOrMorePrintableBytes) {
  auto bytes = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  struct Case {
    const char* name;
    std::string_view bytes;
    std::optional<std::string> text;
  } cases[] = {
      {"three characters", std::string_view("abc\0x", 5), "abc"},
      {"two characters", std::string_view("ab\0xyz", 6), std::nullopt},
      {"a control character", std::string_view("a\x01" "bc\0", 5), std::nullopt},
      {"tab, line feed and carriage return", std::string_view("a\tb\n\r\0", 6), "a\tb\n\r"},
      {"Shift-JIS bytes", std::string_view("\x82\xa0\x82\xa2\0", 5), "\x82\xa0\x82\xa2"},
      {"no NUL in the bytes read", "abcdef", std::nullopt},
      {"nothing read", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(syms::literal_text(bytes(c.bytes)), c.text);
  }
}

TEST(SymsPasses, PrefixNamesFunctionsByAnOpeningOnlyTheyHave) {
  NEED_PAIR();
  StrippedPair keep;
  on_fresh_thread([] {
    // No function named: every opening of 24 words that one function of volume 1 and one
    // start of the twin have names one, where the key has it.
    std::vector<CarriedSymbol> list = key_list();
    std::erase_if(list, [](const CarriedSymbol& s) { return s.type == "FUNC"; });
    std::vector<CarriedSymbol> made = syms::prefix_pass(1, list);
    ASSERT_FALSE(made.empty());
    for (const CarriedSymbol& m : made) EXPECT_EQ(m.how, "prefix");
    expect_right(made, "prefix");
    // Only functions longer than 95 bytes have an opening.
    auto v1 = volume::program(0);
    ASSERT_TRUE(v1);
    for (const CarriedSymbol& m : made) {
      if (m.section != "main") continue;
      const Symbol* s = (*v1)->symbol(m.name);
      ASSERT_TRUE(s);
      EXPECT_GT(s->size, 95u) << m.name;
    }
    const CarriedSymbol f = made.front();
    struct Case {
      const char* name;
      CarriedSymbol extra;
      bool named;
    } cases[] = {
        {"a name carried elsewhere", {f.name, f.section, "FUNC", "order", f.va + 0x1000, 8}, false},
        {"a start carried under another name", {"Squatter", f.section, "FUNC", "exact", f.va, 8}, false},
        {"a global at the start does not block", {"AGlobal", f.section, "OBJECT", "data", f.va, 8}, true},
        {"a function of another section at the start", {"Squatter", f.section == "main" ? "gcmn" : "main", "FUNC",
                                                         "exact", f.va, 8}, true},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<CarriedSymbol> with = list;
      with.push_back(c.extra);
      const auto again = syms::prefix_pass(1, with);
      const bool named = std::ranges::any_of(again, [&](const CarriedSymbol& m) { return m == f; });
      EXPECT_EQ(named, c.named);
    }
  });
}

TEST(SymsPasses, LateNamesWhatTheCarriedBodiesCallOrPointAt) {
  NEED_PAIR();
  StrippedPair keep;
  on_fresh_thread([] {
    // Every other function unnamed: the named ones' calls and pointers name them again,
    // and those named in one round vote in the next.
    auto without = [] {
      std::vector<CarriedSymbol> list = key_list();
      std::size_t k = 0;
      std::erase_if(list, [&](const CarriedSymbol& s) { return s.type == "FUNC" && k++ % 2 == 0; });
      return list;
    };
    std::vector<CarriedSymbol> list = without();
    const std::size_t before = list.size();
    const std::uint32_t named = syms::late_pass(1, list);
    EXPECT_GT(named, 0u);
    EXPECT_EQ(list.size(), before + named);
    EXPECT_EQ(count_how(list, "call"), named);
    expect_right(list, "call");
    EXPECT_TRUE(std::ranges::is_sorted(list, [](const auto& a, const auto& b) {
      return std::tie(a.section, a.va) < std::tie(b.section, b.va);
    }));
    const CarriedSymbol* f = nullptr;
    for (const CarriedSymbol& s : list)
      if (s.how == "call") f = &s;
    ASSERT_TRUE(f);
    // A name carried elsewhere, or a start carried under another name, stays as it is.
    for (const CarriedSymbol& extra : {CarriedSymbol{f->name, f->section, "FUNC", "order", f->va + 0x1000, 8},
                                       CarriedSymbol{"Squatter", f->section, "FUNC", "exact", f->va, 8}}) {
      SCOPED_TRACE(extra.name);
      std::vector<CarriedSymbol> with = without();
      with.push_back(extra);
      syms::late_pass(1, with);
      EXPECT_FALSE(std::ranges::any_of(with, [&](const CarriedSymbol& s) { return s == *f; }));
    }
  });
}

TEST(SymsPasses, ContentFindsGlobalsByWhatTheyHold) {
  NEED_PAIR();
  StrippedPair keep;
  on_fresh_thread([] {
    // No global carried: the tables of texts, the plain data and the initialised words
    // are found where the key has them, and no name or place is given twice.
    std::vector<CarriedSymbol> list = key_list();
    std::erase_if(list, [](const CarriedSymbol& s) { return s.type == "OBJECT"; });
    auto made = syms::content_pass(1, list);
    ASSERT_TRUE(made) << made.error();
    ASSERT_FALSE(made->empty());
    expect_right(*made, "content");
    std::set<std::pair<std::string, std::string>> names;
    std::set<std::pair<std::string, std::uint32_t>> places;
    for (const CarriedSymbol& m : *made) {
      EXPECT_TRUE(names.emplace(m.section, m.name).second) << m.name;
      EXPECT_TRUE(places.emplace(m.section, m.va).second) << m.name;
      EXPECT_GE(m.size, 8u);
      EXPECT_FALSE(m.name.starts_with('@'));
    }
    auto found = [&](std::string_view name) {
      return std::ranges::any_of(*made, [&](const CarriedSymbol& m) { return m.name == name; });
    };
    // The texts' tables and the data no code reaches; the data found twice is not.
    EXPECT_TRUE(found("MainTexts6"));
    EXPECT_TRUE(found("MainDataOnce"));
    EXPECT_FALSE(found("MainDataTwice"));
    EXPECT_FALSE(found("MainZeros"));
    // A second run with the first's names places nothing again; a name or a place
    // carried before blocks it.
    std::vector<CarriedSymbol> grown = list;
    grown.insert(grown.end(), made->begin(), made->end());
    auto again = syms::content_pass(1, grown);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->empty());
    const CarriedSymbol f = made->front();
    for (const CarriedSymbol& extra : {CarriedSymbol{f.name, f.section, "OBJECT", "data", f.va + 0x100, 4},
                                       CarriedSymbol{"Squatter", f.section, "FUNC", "exact", f.va, 4}}) {
      SCOPED_TRACE(extra.name);
      std::vector<CarriedSymbol> with = list;
      with.push_back(extra);
      auto blocked = syms::content_pass(1, with);
      ASSERT_TRUE(blocked);
      EXPECT_FALSE(std::ranges::any_of(*blocked, [&](const CarriedSymbol& m) { return m == f; }));
    }
  });
}

// The stripped main range starts at the lowest carried global: one carried below the
// executable makes that read fail, which ends the pass with the read's message, the
// volume's short form in front; the same list fails the same way again.
TEST(SymsPasses, ContentEndsWithAFailedReadOfTheStrippedData) {
  NEED_PAIR();
  StrippedPair keep;
  on_fresh_thread([] {
    std::vector<CarriedSymbol> list = key_list();
    list.push_back({"BelowTheProgram", "main", "OBJECT", "data", 0x000ff000, 16});
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto made = syms::content_pass(1, list);
      ASSERT_FALSE(made);
      EXPECT_TRUE(made.error().starts_with("GLE: 0x000ff000 ")) << made.error();
    }
  });
}

TEST(SymsPasses, LayoutFillsTheRunsBetweenGlobalsShiftedAlike) {
  NEED_PAIR();
  StrippedPair keep;
  on_fresh_thread([] {
    // Every other global unnamed: the ones left are anchors, and what lies between two
    // of one shift is placed by it.
    std::vector<CarriedSymbol> list = key_list();
    std::size_t k = 0;
    std::erase_if(list, [&](const CarriedSymbol& s) { return s.type == "OBJECT" && k++ % 2 == 0; });
    const std::size_t before = list.size();
    const syms::LayoutResult r = syms::layout_pass(1, list);
    EXPECT_GT(r.named, 0u);
    EXPECT_EQ(r.moved, 0u);
    EXPECT_EQ(list.size(), before + r.named);
    expect_right(list, "layout");
    EXPECT_TRUE(std::ranges::is_sorted(list, [](const auto& a, const auto& b) {
      return std::tie(a.section, a.va) < std::tie(b.section, b.va);
    }));
  });
}

TEST(SymsPasses, LayoutSwapsTwoDataGlobalsThatFitEachOthersPlaces) {
  NEED_PAIR();
  StrippedPair keep;
  on_fresh_thread([] {
    // Two globals of main of one size, near each other, whose contents tell them apart.
    test::Key key = key_of("main");
    auto v1 = volume::program(0);
    ASSERT_TRUE(v1);
    syms::SimilarityContext ctx{1, {}};
    for (const Relocation& r : (*v1)->relocations())
      if (r.type == 2 && r.resolved && r.target != 0) ctx.pointer_places.emplace("main", r.place);
    const Symbol *p = nullptr, *q = nullptr;
    for (const auto& [pn, ps] : key.globals) {
      for (const auto& [qn, qs] : key.globals) {
        if (p || pn >= qn || ps->size != qs->size || ps->size < 8 || pn.starts_with('@')) continue;
        if (std::llabs(std::int64_t{ps->value} - std::int64_t{qs->value}) > 1024) continue;
        const Symbol* p1 = (*v1)->symbol(pn);
        auto there = syms::data_similarity(ctx, "main", p1->value, p1->size, qs->value);
        if (there && *there < 0.5) p = ps, q = qs;
      }
    }
    ASSERT_TRUE(p && q);
    // A byte compare for globals under 4 bytes: 1.0 where the key has them.
    for (const auto& [name, g] : key.globals) {
      if (g->size >= 4 || name.starts_with('@')) continue;
      const Symbol* s = (*v1)->symbol(name);
      EXPECT_EQ(syms::data_similarity(ctx, "main", s->value, s->size, g->value), 1.0) << name;
    }
    EXPECT_FALSE(syms::data_similarity(ctx, "main", p->value, p->size, -4));
    auto swapped = [&](std::string how) {
      std::vector<CarriedSymbol> list = key_list();
      CarriedSymbol* a = find(list, "main", p->name);
      CarriedSymbol* b = find(list, "main", q->name);
      std::swap(a->va, b->va);
      a->how = b->how = how;
      return list;
    };
    std::vector<CarriedSymbol> data = swapped("data");
    const syms::LayoutResult r = syms::layout_pass(1, data);
    EXPECT_EQ(r.named, 0u);
    EXPECT_EQ(r.moved, 2u);
    EXPECT_EQ(*find(data, "main", p->name), (CarriedSymbol{p->name, "main", "OBJECT", "layout", p->value, p->size}));
    EXPECT_EQ(find(data, "main", q->name)->va, q->value);
    // Names of other hows are never swapped.
    std::vector<CarriedSymbol> content = swapped("content");
    const syms::LayoutResult none = syms::layout_pass(1, content);
    EXPECT_EQ(none.moved, 0u);
    EXPECT_EQ(find(content, "main", p->name)->va, q->value);
  });
}

TEST(SymsPasses, PointerNamesWhatACarriedHoldersPointerWordReaches) {
  NEED_PAIR();
  StrippedPair keep;
  on_fresh_thread([] {
    const test::Key key = key_of("main");
    const Symbol& pointee = *key.globals.at("MainPointee");
    auto without = [&](std::vector<std::string> names) {
      std::vector<CarriedSymbol> list = key_list();
      for (const std::string& n : names) erase(list, "main", n);
      return list;
    };
    const CarriedSymbol right{"MainPointee", "main", "OBJECT", "pointer", pointee.value, pointee.size};
    struct Case {
      const char* name;
      std::vector<CarriedSymbol> list;
      std::vector<CarriedSymbol> extra;
      std::uint32_t named, moved;
      bool placed;
    } cases[] = {
        {"the holder carried, the pointee not", without({"MainPointee"}), {}, 1, 0, true},
        {"no holder carried", without({"MainPointee", "MainHolder"}), {}, 0, 0, false},
        {"a data-pass name elsewhere moves", without({"MainPointee"}),
         {{"MainPointee", "main", "OBJECT", "data", pointee.value + 0x40, pointee.size}}, 1, 1, true},
        {"a name of another how elsewhere stays", without({"MainPointee"}),
         {{"MainPointee", "main", "OBJECT", "content", pointee.value + 0x40, pointee.size}}, 0, 0, false},
        {"another pass's global at the place blocks", without({"MainPointee"}),
         {{"Squatter", "main", "OBJECT", "exact", pointee.value, 4}}, 0, 0, false},
        {"a data-pass global at the place is displaced", without({"MainPointee"}),
         {{"Squatter", "main", "OBJECT", "data", pointee.value, 4}}, 1, 0, true},
    };
    for (auto& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<CarriedSymbol> list = c.list;
      list.insert(list.end(), c.extra.begin(), c.extra.end());
      const syms::PointerResult r = syms::pointer_pass(1, list);
      EXPECT_EQ(r.named, c.named);
      EXPECT_EQ(r.moved, c.moved);
      EXPECT_EQ(std::ranges::count(list, right), c.placed ? 1 : 0);
      if (c.placed) {
        EXPECT_FALSE(find(list, "main", "Squatter"));
        EXPECT_EQ(std::ranges::count_if(list, [](const CarriedSymbol& s) { return s.name == "MainPointee"; }), 1);
      }
    }
  });
}

TEST(SymsPasses, CtorNamesTheInitialisersOfEveryOverlay) {
  NEED_PAIR();
  StrippedPair keep;
  on_fresh_thread([] {
    std::vector<CarriedSymbol> list;
    const std::uint32_t count = syms::ctor_pass(1, list);
    EXPECT_EQ(count, 12u);  // three in each overlay
    EXPECT_EQ(list.size(), count);
    expect_right(list, "ctor");
    EXPECT_TRUE(std::ranges::is_sorted(list, [](const auto& a, const auto& b) {
      return std::tie(a.section, a.va) < std::tie(b.section, b.va);
    }));
    // The highest of a module reaches up to its list.
    auto module = volume::program(1, "gcmn");
    ASSERT_TRUE(module);
    const CarriedSymbol* highest = nullptr;
    for (const CarriedSymbol& s : list)
      if (s.section == "gcmn" && (!highest || s.va > highest->va)) highest = &s;
    ASSERT_TRUE(highest);
    EXPECT_EQ(highest->va + highest->size, (*module)->overlay()->ctor_start);

    const CarriedSymbol one = *highest;
    std::vector<CarriedSymbol> held = {{one.name, one.section, "FUNC", "exact", one.va, 4},
                                       {"Elsewhere", "gcmn", "FUNC", "exact", one.va + 2, 4}};
    std::vector<CarriedSymbol> moved = {{one.name, one.section, "FUNC", "order", one.va + 2, 4},
                                        {"Stranger", one.section, "FUNC", "order", one.va, 4},
                                        {"AGlobal", one.section, "OBJECT", "data", one.va, 4}};
    EXPECT_EQ(syms::ctor_pass(1, held), 11u);
    EXPECT_EQ(*find(held, one.section, one.name), (CarriedSymbol{one.name, one.section, "FUNC", "exact", one.va, 4}));
    EXPECT_TRUE(find(held, "gcmn", "Elsewhere"));
    EXPECT_EQ(syms::ctor_pass(1, moved), 12u);
    EXPECT_EQ(find(moved, one.section, one.name)->va, one.va);
    EXPECT_EQ(find(moved, one.section, one.name)->how, "ctor");
    EXPECT_FALSE(find(moved, one.section, "Stranger"));
    EXPECT_TRUE(find(moved, one.section, "AGlobal"));
  });
}

TEST(SymsPasses, OverloadStemsFollowTheClassNamesLength) {
  struct Case {
    const char* name;
    std::optional<std::string_view> stem;
  } cases[] = {
      {"SetDoor__7DUNGEONFii", "SetDoor__7DUNGEONF"},
      {"qrGetEventAreaInfo__Fi", "qrGetEventAreaInfo__F"},
      {"Generate__7DUNGEONFv", "Generate__7DUNGEONF"},
      {"__7DUNGEONi", std::nullopt},
      {"__7DUNGEON", std::nullopt},
      {"Gen__9DUNGEONFv", std::nullopt},
      {"Gen__18446744073709551615XFv", std::nullopt},
      {"Gen__18446744073709551616XFv", std::nullopt},
      {"Gen__99999999999999999999999XFv", std::nullopt},
      {"Gen__18446744073709551614F", std::nullopt},
      {"plain", std::nullopt},
      {"ends__", std::nullopt},
      {"Step__6PlayerFi", "Step__6PlayerF"},
      {"Draw__4MenuFUi", "Draw__4MenuF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(syms::overload_stem(c.name), c.stem);
  }
}

TEST(SymsPasses, OverloadSwapsAVoidAndAnArgumentNameWhoseBodiesContradictThem) {
  NEED_PAIR();
  StrippedPair keep;
  on_fresh_thread([] {
    // Bodies of the twin's main by what they read first: a0 and a1 are the two arguments.
    auto code = xfer::program_code(1, std::nullopt);
    auto gcode = xfer::program_code(1, "gcmn");
    const std::uint32_t a0 = syms::register_bit(4), a1 = syms::register_bit(5);
    struct Body {
      std::string section;
      std::uint32_t va, size;
    };
    std::vector<Body> reads_a1, not_a1, gcmn_not_a1;
    std::optional<Body> reads_neither;
    for (const std::string section : {"main", "gcmn"}) {
      for (const auto& [name, s] : key_of(section).functions) {
        const auto& c = section == "main" ? *code : *gcode;
        const bool r1 = *syms::reads_before_write(c, a1, s->value, s->size);
        const bool r0 = *syms::reads_before_write(c, a0, s->value, s->size);
        Body b{section, s->value, s->size};
        if (section == "gcmn") {
          if (!r1) gcmn_not_a1.push_back(b);
        } else {
          (r1 ? reads_a1 : not_a1).push_back(b);
          if (!r0 && !r1) reads_neither = b;
        }
      }
    }
    // The bodies that read a1 read a0 too; those that do not read a1 still read a0.
    ASSERT_GE(reads_a1.size(), 2u);
    ASSERT_GE(not_a1.size(), 3u);
    ASSERT_FALSE(gcmn_not_a1.empty());
    auto at = [](const Body& b, std::string name) {
      return CarriedSymbol{std::move(name), b.section, "FUNC", "exact", b.va, b.size};
    };
    const Body r = reads_a1[0], r2 = reads_a1[1], n = not_a1[0], n2 = not_a1[1], n3 = not_a1[2];
    struct Case {
      const char* name;
      std::vector<CarriedSymbol> list;
      std::uint32_t swapped;
    } cases[] = {
        {"a void name on a body reading a1, an argument name on one not",
         {at(r, "Gen__7DUNGEONFv"), at(n, "Gen__7DUNGEONFi")}, 1},
        {"the argument name first in the list", {at(n, "Gen__7DUNGEONFi"), at(r, "Gen__7DUNGEONFv")}, 1},
        {"bodies agreeing with their names", {at(n, "Gen__7DUNGEONFv"), at(r, "Gen__7DUNGEONFi")}, 0},
        {"both bodies reading", {at(r, "Gen__7DUNGEONFv"), at(r2, "Gen__7DUNGEONFi")}, 0},
        {"both bodies not reading", {at(n, "Gen__7DUNGEONFi"), at(n2, "Gen__7DUNGEONFv")}, 0},
        {"two argument names", {at(r, "Gen__7DUNGEONFii"), at(n, "Gen__7DUNGEONFi")}, 0},
        {"two void names", {at(r, "Gen__7DUNGEONFv"), at(n, "Gen__7DUNGEONFv")}, 0},
        {"three overloads", {at(r, "Gen__7DUNGEONFv"), at(n, "Gen__7DUNGEONFi"), at(n3, "Gen__7DUNGEONFii")}, 0},
        {"a digit run past the name", {at(r, "Gen__9DUNGEONFv"), at(n, "Gen__9DUNGEONFi")}, 0},
        {"two sections", {at(r, "Gen__7DUNGEONFv"), at(gcmn_not_a1[0], "Gen__7DUNGEONFi")}, 0},
        {"a plain pair judged on a0, not a1", {at(r, "gen__Fv"), at(n, "gen__Fi")}, 0},
        {"a range outside the code", {at(r, "Gen__7DUNGEONFv"), at({"main", 0x10, 8}, "Gen__7DUNGEONFi")}, 0},
    };
    for (auto& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<CarriedSymbol> list = c.list;
      EXPECT_EQ(syms::overload_pass(1, list), c.swapped);
      ASSERT_EQ(list.size(), c.list.size());
      for (std::size_t k = 0; k < list.size(); ++k) {
        CarriedSymbol want = c.list[k];
        if (c.swapped) want.name = c.list[1 - k].name, want.how = "overload";
        EXPECT_EQ(list[k], want);
      }
    }
    // A plain pair whose a0 use contradicts the names swaps.
    if (reads_neither) {
      std::vector<CarriedSymbol> plain = {at(r, "gen__Fv"), at(*reads_neither, "gen__Fi")};
      EXPECT_EQ(syms::overload_pass(1, plain), 1u);
      EXPECT_EQ(plain[0].name, "gen__Fi");
    }
  });
}

}  // namespace
}  // namespace tovel
