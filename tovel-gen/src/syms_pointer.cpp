// Globals named through volume 1's pointer words: a carried global that holds a pointer to
// another global's start in volume 1 holds that global's address in the stripped volume,
// once its words there look like volume 1's. Newly named globals hold pointers in turn.
#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>

#include "tovel/data/fatal.h"
#include "tovel/gen/syms_driver.h"
#include "tovel/gen/syms_passes.h"
#include "tovel/gen/volume.h"

namespace tovel::syms {

namespace {

// Upper bound on the rounds, since names given in one sweep make new holders for the next. Two
// names that want one address displace each other again in later sweeps, and this bound ends that
// too.
constexpr int kSweeps = 6;
constexpr std::uint32_t kPointerTextRead = 64;
// Share of a holder's words that must fit. With 20 words one may miss (19 >= 19), while with 10
// none may (9 < 9.5).
constexpr double kAgreeing = 0.95;
constexpr std::array<std::string_view, 5> kSections = {"main", "gcmn", "demo", "desktop", "toppage"};

using Place = std::pair<std::string, std::uint32_t>;
using PlaceHash = KeyHash<Place>;

std::uint32_t loaded_end(const MainSegment& m) { return m.vaddr + std::max(m.file_size, m.memory_size); }

// The subtraction is unsigned: an address below vaddr wraps to a huge value and fails the size
// test, so one comparison covers both ends.
bool in_image(const Program& p, std::uint32_t a) {
  const MainSegment m = p.main_segment();
  if (a - m.vaddr < m.memory_size) return true;
  const OverlayModule* o = p.overlay();
  return o && a >= o->base && a < o->end();
}

// "main", "code", "data" or none: where an address lies, main's data counted from `low`.
std::optional<std::string_view> region(const Program& p, std::uint32_t a, std::uint32_t low) {
  // Without `low`, an address in the part of main below its data would count as "main" too.
  if (a >= low && a < loaded_end(p.main_segment())) return "main";
  if (const OverlayModule* o = p.overlay()) {
    if (a >= o->text_start() && a < o->data_start()) return "code";
    if (a >= o->data_start() && a < p.overlay_space().end) return "data";
  }
  return std::nullopt;
}

// A leading zero byte means no text. A span without a zero byte can still pass, as a long string
// is cut off by the read limit.
bool is_text(std::span<const std::uint8_t> bytes) {
  auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  if (end == bytes.begin()) return false;
  return std::all_of(bytes.begin(), end, [](std::uint8_t b) { return b >= 0x20 || b == 9 || b == 10 || b == 13; });
}

// One pointer word of volume 1: `place` is the word's address and `target` the global whose start
// it holds. The symbol is borrowed from the main program's table, which must outlive the Run.
struct Site {
  std::string place_section, target_section;
  std::uint32_t place = 0;
  const Symbol* target = nullptr;
};

class Run {
 public:
  Run(std::uint8_t volume, std::span<const CarriedSymbol> list) : volume_(volume), index_(global_index(list)) {
    // 1. Indexes.
    index_.address.walk([&](const SectionName& k, std::uint32_t va) {
      // The way back from address to name, which place() needs to find who already sits at an
      // address.
      reverse_[{k.first, va}] = k.second;
      if (k.first == "main" && (!lowest_carried_ || va < *lowest_carried_)) lowest_carried_ = va;
    });
    const ProgramHandle main = program_for_section(0, "main");
    const MainSegment m = main->main_segment();
    const std::uint32_t overlays = main->overlay_space().start;
    for (const Symbol& s : main->symbols()) {
      if (s.type != 1 || s.size == 0) continue;
      // Taken before the '@' names are skipped, so they count towards the lower bound of main's
      // data although they are not naming targets.
      if (s.value >= m.vaddr && s.value < overlays && (!lowest_v1_ || s.value < *lowest_v1_)) lowest_v1_ = s.value;
      if (s.name.starts_with('@')) continue;
      const std::string label = main->section_label(s.section);
      std::string section;
      if (label.ends_with(".prg")) {
        section = known_section(std::string_view(label).substr(0, label.size() - 4));
      } else if (label == "main") {
        section = "main";
      } else {
        continue;
      }
      globals_[section][s.value] = &s;
    }
    if (!lowest_v1_) fatal("Saltwhirl's main executable has no sized globals");
    // 2. The pointer words of each section's own range, and those to a global's start.
    for (std::string_view section : kSections) {
      const ProgramHandle p = program_for_section(0, section);
      std::uint32_t lo, hi;
      // The range stops at bss, which has no stored words, and keeps pointer words outside the
      // section from being filed under it.
      if (const OverlayModule* o = section == "main" ? nullptr : p->overlay()) {
        lo = o->text_start(), hi = o->bss_start();
      } else {
        lo = p->main_segment().vaddr, hi = lo + p->main_segment().file_size;
      }
      const std::uint32_t vaddr = p->main_segment().vaddr, space = p->overlay_space().start;
      for (const Relocation& r : p->relocations()) {
        if (!r.resolved || r.target == 0 || r.type != elf::kRMips32 || r.place < lo || r.place >= hi) continue;
        // Recorded even when the word points into the middle of a global: trusted() has to know
        // which words are pointers. A site needs an exact start, so for a global at 0x1000 a
        // pointer to 0x1010 makes a place but no site.
        places_.emplace(std::string(section), r.place);
        // An address in the overlay space does not say which overlay is meant, so the relocation's
        // symbol is asked first. The address decides when its label is no ".prg".
        std::string label = r.symbol < p->symbols().size() ? p->section_label(p->symbols()[r.symbol].section) : "";
        std::string target;
        if (label.ends_with(".prg")) {
          target = known_section(std::string_view(label).substr(0, label.size() - 4));
        } else {
          target = r.target >= vaddr && r.target < space ? "main" : std::string(section);
        }
        auto g = globals_.find(target);
        if (g == globals_.end()) continue;
        auto at = g->second.find(r.target);
        if (at != g->second.end()) sites_.push_back({std::string(section), target, r.place, at->second});
      }
    }
  }

  // 3. The sweeps.
  void sweeps() {
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
      InsertionOrderedMap<std::tuple<std::string, std::uint32_t, std::string>, std::unordered_map<std::uint32_t, std::uint32_t>> votes;
      // Votes are gathered in full before the first name is placed, so the order of the sites
      // cannot let one vote build on another of the same sweep.
      for (const Site& s : sites_) vote(s, votes);
      std::vector<std::tuple<std::string, std::uint32_t, std::string, std::uint32_t>> candidates;
      votes.walk([&](const auto& key, const auto& to) {
        // Votes must be unanimous: three for one address and one for another give no candidate.
        if (to.size() == 1) candidates.emplace_back(std::get<0>(key), std::get<1>(key), std::get<2>(key), to.begin()->first);
      });
      // place() may displace earlier names, so its outcome depends on order. Sorting by address,
      // with ties left in vote order, fixes that order.
      std::ranges::stable_sort(candidates, {}, [](const auto& c) { return std::get<3>(c); });
      std::uint32_t named = 0;
      for (const auto& [name, size, section, address] : candidates) named += place(name, size, section, address) ? 1 : 0;
      // A refused placement changes nothing, so a further sweep would find the same votes.
      if (named == 0) break;
    }
  }

  // 5. The list without what was moved or displaced, and the names given.
  void result(std::vector<CarriedSymbol>& list) const {
    std::vector<CarriedSymbol> out;
    for (CarriedSymbol& e : list) {
      // Eviction is matched with the address, as a name may be displaced from one place and named
      // at another. Names in own_ come back below with their new address.
      if (evicted_.contains({e.name, e.section, e.va}) || own_.contains({e.section, e.name})) continue;
      out.push_back(std::move(e));
    }
    std::vector<CarriedSymbol> fresh;
    own_.walk([&](const SectionName& k, const auto& v) {
      fresh.push_back({k.second, k.first, "OBJECT", "pointer", v.first, v.second});
    });
    sort_by_section(fresh);
    for (CarriedSymbol& f : fresh) out.push_back(std::move(f));
    list = std::move(out);
  }

  // Counts the names held at the end, moved ones included, whereas moved() counts moves, so a
  // global moved twice adds two.
  std::uint32_t named() const { return static_cast<std::uint32_t>(own_.size()); }
  std::uint32_t moved() const { return moved_; }

 private:
  // Names found by other means are fixed: they can be neither moved nor displaced.
  bool movable(const SectionName& k) const {
    auto h = index_.how.find(k);
    return h != index_.how.end() && (h->second == "data" || h->second == "pointer");
  }

  void vote(const Site& s, auto& votes) {
    const ProgramHandle v1 = program_for_section(0, s.place_section);
    auto hit = v1->symbol_at(s.place, 0);
    if (!hit || hit->symbol->type != 1) return;
    // The holder needs an address in the stripped volume, either carried or given by an earlier
    // sweep.
    const std::uint32_t* h = index_.address.get({s.place_section, hit->symbol->name});
    if (!h) return;
    const SectionName holder{s.place_section, hit->symbol->name};
    auto verdict = verdicts_.find(holder);
    // The verdict is cached because a holder with many pointer words is asked about once per site
    // and again in later sweeps.
    if (verdict == verdicts_.end()) verdict = verdicts_.emplace(holder, trusted(s.place_section, *hit->symbol, *h)).first;
    if (!verdict->second) return;
    // The word keeps its offset in the holder: volume 1's holder at 0x1000 with a pointer at
    // 0x1008, found at 0x2000 in the stripped volume, is read at 0x2008.
    const std::uint32_t a = *h + hit->offset;
    const ProgramHandle stripped = program_for_section(volume_, s.place_section);
    if (!in_image(*stripped, a)) return;
    // A failed read becomes 0, which is turned down below like a null pointer.
    const std::uint32_t v = stripped->read_u32(a).value_or(0);
    const ProgramHandle t1 = program_for_section(0, s.target_section);
    const ProgramHandle ts = program_for_section(volume_, s.target_section);
    auto r1 = region(*t1, s.target->value, *lowest_v1_);
    auto r2 = region(*ts, v, lowest_carried_.value_or(0));
    if (v == 0 || !r1 || !r2 || *r1 != *r2) return;
    const std::uint32_t n = std::min(s.target->size, kPointerTextRead);
    // A target that starts with a pointer word skips the text test, since the bytes of an address
    // can pass for characters. Otherwise text must meet text, though the wording may differ.
    if (!places_.contains({s.target_section, s.target->value})) {
      auto here = t1->read(s.target->value, n);
      if (!here) return;
      if (is_text(*here)) {
        auto there = ts->read(v, n);
        if (!there || !is_text(*there)) return;
      }
    }
    ++votes.get_or_insert_empty({s.target->name, s.target->size, s.target_section})[v];
  }

  bool plausible(std::uint32_t a, std::span<const ProgramHandle> programs) const {
    // Null is accepted, as a pointer slot may be empty in one volume.
    if (a == 0) return true;
    for (const ProgramHandle& q : programs) {
      if (a >= lowest_carried_.value_or(0) && a < loaded_end(q->main_segment())) return true;
      if (const OverlayModule* o = q->overlay()) {
        if (a >= o->text_start() && a < o->data_start()) return true;
        if (a >= o->data_start() && a < q->overlay_space().end) return true;
      }
    }
    return false;
  }

  // 4. Whether the holder's stripped words look like volume 1's.
  bool trusted(const std::string& section, const Symbol& holder, std::uint32_t h) const {
    const ProgramHandle p1 = program_for_section(0, section);
    const ProgramHandle ps = program_for_section(volume_, section);
    std::vector<ProgramHandle> programs;
    // A global of main may point into different overlays, so the programs of the five sections are
    // tried. An overlay's global is checked against its own program.
    if (section == "main") {
      for (std::string_view s : kSections) programs.push_back(program_for_section(volume_, s));
    } else {
      programs.push_back(ps);
    }
    const std::uint32_t words = holder.size / 4;
    if (words == 0) return false;
    std::uint32_t pointers = 0, plausibles = 0, plain = 0, agreeing = 0;
    for (std::uint32_t k = 0; k < words; ++k) {
      // Past the image there is nothing to compare, so the words counted so far decide.
      if (!in_image(*ps, h + 4 * k)) break;
      const std::uint32_t v = ps->read_u32(h + 4 * k).value_or(0);
      const std::uint32_t p = holder.value + 4 * k;
      if (places_.contains({section, p})) {
        // Pointer words are not compared with volume 1's value, because addresses shift between
        // volumes. It is enough that they lead somewhere sensible.
        ++pointers;
        plausibles += plausible(v, programs) ? 1 : 0;
        continue;
      }
      auto w = p1->read_u32(p);
      if (!w) volume1_word_failed(holder.name, w.error());
      ++plain;
      // An edited constant still agrees. What counts against the holder is a differing word that
      // looks like an address where volume 1 has plain data, a sign of a wrong place.
      agreeing += v == *w || !region(*ps, v, lowest_carried_.value_or(0)) ? 1 : 0;
    }
    // At least one pointer word is required, but a holder made of pointers alone passes, as 0 >= 0
    // holds for the plain words.
    return pointers >= 1 && plausibles >= kAgreeing * pointers && agreeing >= kAgreeing * plain;
  }

  // The refusals come before the first change, so a false return leaves the indexes as they were.
  bool place(const std::string& name, std::uint32_t size, const std::string& section, std::uint32_t address) {
    const SectionName key{section, name};
    const std::uint32_t* c = index_.address.get(key);
    if (c && *c == address) return false;
    if (c && !movable(key)) return false;
    if (auto o = reverse_.find({section, address}); o != reverse_.end()) {
      const std::string other = o->second;
      if (!movable({section, other})) return false;
      // The displaced name is left without an address, and later votes may give it a new one.
      evicted_.emplace(other, section, address);
      index_.address.remove({section, other});
      own_.remove({section, other});
    }
    if (c) {
      evicted_.emplace(name, section, *c);
      // Frees the old address, so that another name can take it without an eviction.
      reverse_.erase({section, *c});
      ++moved_;
    }
    index_.address.insert(key, address);
    reverse_[{section, address}] = name;
    // Marks the name as movable, so a later sweep may correct it.
    index_.how[key] = "pointer";
    own_.insert(key, {address, size});
    return true;
  }

  std::uint8_t volume_;
  GlobalIndex index_;
  std::unordered_map<Place, std::string, PlaceHash> reverse_;
  std::optional<std::uint32_t> lowest_carried_, lowest_v1_;
  std::unordered_map<std::string, std::unordered_map<std::uint32_t, const Symbol*>> globals_;
  std::unordered_set<Place, PlaceHash> places_;
  std::vector<Site> sites_;
  std::unordered_map<SectionName, bool, KeyHash<SectionName>> verdicts_;
  InsertionOrderedMap<SectionName, std::pair<std::uint32_t, std::uint32_t>> own_;
  // Name first, then section and address, unlike SectionName, which puts the section first.
  std::set<std::tuple<std::string, std::string, std::uint32_t>> evicted_;
  std::uint32_t moved_ = 0;
};

}  // namespace

PointerResult pointer_pass(std::uint8_t volume, std::vector<CarriedSymbol>& list) {
  Run run(volume, list);
  run.sweeps();
  // Comes last, as it moves the entries out of the list and needs the sweeps' final names.
  run.result(list);
  return {run.named(), run.moved()};
}

}  // namespace tovel::syms
