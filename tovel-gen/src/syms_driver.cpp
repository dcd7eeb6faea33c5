#include "tovel/gen/syms_driver.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/gen/carry.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/source.h"
#include "tovel/gen/syms.h"
#include "tovel/gen/syms_passes.h"
#include "tovel/gen/xfer_transfer.h"

namespace tovel::syms {

namespace {

// What one pass gets: the volume, the list as the step before left it, and the
// transfer's rows; what it gives back: one or two counts.
struct PassInput {
  std::uint8_t volume;
  std::vector<CarriedSymbol>& list;
  std::span<const SectionCounts> rows;
};
struct PassCounts {
  std::uint32_t first = 0, second = 0;
};
using PassFn = std::function<std::expected<PassCounts, std::string>(PassInput&)>;

struct Step {
  std::string_view name;
  PassFn run;
  // Where its counts go; the passes that run twice add both runs up.
  std::uint32_t Counters::*first;
  std::uint32_t Counters::*second = nullptr;
};

// A pass that gives one count and cannot fail.
template <class F>
PassFn counting(F pass) {
  return [pass](PassInput& in) -> std::expected<PassCounts, std::string> { return PassCounts{pass(in.volume, in.list)}; };
}

// The content pass's new entries go after the list; its failed read is the driver's.
std::expected<PassCounts, std::string> content_step(PassInput& in) {
  auto made = content_pass(in.volume, in.list);
  if (!made) return std::unexpected(made.error());
  for (CarriedSymbol& m : *made) in.list.push_back(std::move(m));
  return PassCounts{static_cast<std::uint32_t>(made->size())};
}

std::expected<PassCounts, std::string> pointer_step(PassInput& in) {
  const PointerResult r = pointer_pass(in.volume, in.list);
  return PassCounts{r.named, r.moved};
}

// Steps 3 to 16 in their fixed order; each takes the list as the one before left it. The
// cross and code passes get maps of the list as it stands at their step, dropped after.
const std::vector<Step>& steps() {
  static const std::vector<Step> table = {
      {"callees", counting(callees_pass), &Counters::callees},
      {"cross", counting([](std::uint8_t v, auto& list) { return cross_pass(v, list, cross_maps(list)); }),
       &Counters::cross},
      {"code", counting([](std::uint8_t v, auto& list) { return code_pass(v, list, code_maps(list)); }),
       &Counters::code},
      {"content", content_step, &Counters::content},
      {"pointer", pointer_step, &Counters::pointer, &Counters::pointer_moved},
      {"layout",
       [](PassInput& in) -> std::expected<PassCounts, std::string> {
         const LayoutResult r = layout_pass(in.volume, in.list);
         return PassCounts{r.named, r.moved};
       },
       &Counters::layout, &Counters::layout_moved},
      {"content", content_step, &Counters::content},
      {"ref",
       [](PassInput& in) -> std::expected<PassCounts, std::string> {
         auto named = ref_pass(in.volume, in.list);
         if (!named) return std::unexpected(named.error());
         return PassCounts{*named};
       },
       &Counters::ref},
      {"prefix",
       [](PassInput& in) -> std::expected<PassCounts, std::string> {
         std::vector<CarriedSymbol> made = prefix_pass(in.volume, in.list);
         const auto count = static_cast<std::uint32_t>(made.size());
         for (CarriedSymbol& m : made) in.list.push_back(std::move(m));
         return PassCounts{count};
       },
       &Counters::prefix},
      {"late", counting(late_pass), &Counters::late},
      {"pointer", pointer_step, &Counters::pointer, &Counters::pointer_moved},
      {"ctor", counting(ctor_pass), &Counters::ctor},
      {"overload", counting(overload_pass), &Counters::overload},
  };
  return table;
}

thread_local StageTimes stage_times;

// Seconds since a point, and the point moved to now.
double lap(std::chrono::steady_clock::time_point& since) {
  const auto now = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(now - since).count();
  since = now;
  return seconds;
}

// A volume whose executable kept its own symbol table (a test disc's) needs no carrying:
// its names answer every label, as before the map existed, and the font tables the last
// step looks for are only the known discs'.
std::expected<AddressMap, std::string> carried_map(std::uint8_t volume) {
  auto handle = volume::program(volume);
  if (!handle) return std::unexpected(handle.error());
  if (handle->program->section_index(".symtab")) return AddressMap{};
  return carry::carry_labels(volume);
}

}  // namespace

void install() {
  source::set_carried_list(carried_list);
  locate::set_address_maps(carried_map, [](std::uint8_t volume) { return carry::read_analysis(volume); });
}

void sort_by_section(std::vector<CarriedSymbol>& list) {
  std::stable_sort(list.begin(), list.end(), [](const CarriedSymbol& a, const CarriedSymbol& b) {
    if (a.section != b.section) return a.section < b.section;
    return a.va < b.va;
  });
}

std::string list_text(std::span<const CarriedSymbol> list) {
  // The names' source is always volume 1, whichever volume carries them.
  std::string out = fmt::format("# symbols carried from {} by tovel-gen syms\n", Volume::from_index(0).serial());
  out += "# section\tva\tsize\ttype\tname\thow\n";
  for (const CarriedSymbol& s : list)
    out += fmt::format("{}\t{:08x}\t{}\t{}\t{}\t{}\n", s.section, s.va, s.size, s.type, s.name, s.how);
  return out;
}

std::vector<std::string> report_lines(Volume volume, std::span<const SectionCounts> rows, const Counters& c) {
  std::vector<std::string> out;
  out.push_back(fmt::format("{}:", volume.upper()));
  out.push_back(fmt::format("{:<9} {:>8} {:>7} {:>6} {:>6} {:>8}", "section", "src fns", "exact", "call", "order",
                            "globals"));
  for (const SectionCounts& r : rows)
    out.push_back(fmt::format("{:<9} {:>8} {:>7} {:>6} {:>6} {:>8}", r.section, r.src_fns, r.exact, r.call, r.order,
                              r.globals));
  out.push_back(fmt::format("callees   {} order names moved to the one start whose calls agree", c.callees));
  out.push_back(fmt::format("cross     {} globals by the order of the addresses built", c.cross));
  out.push_back(fmt::format("code      {} of the data pass's globals moved where the code builds them", c.code));
  out.push_back(fmt::format("pointer   {} globals ({} of the data pass's moved)", c.pointer, c.pointer_moved));
  out.push_back(fmt::format("layout    {} globals ({} of the data pass's moved)", c.layout, c.layout_moved));
  out.push_back(fmt::format("content   {} globals found by what they hold", c.content));
  out.push_back(fmt::format("ref       {} functions named by the globals they build", c.ref));
  out.push_back(fmt::format("prefix    {} functions named by their opening words", c.prefix));
  out.push_back(fmt::format("late      {} functions the later passes' bodies call or point at", c.late));
  out.push_back(fmt::format("ctor      {} static initialisers named from the overlays' constructor lists", c.ctor));
  out.push_back(fmt::format("overload  {} pairs of overloads whose names the passes crossed", c.overload));
  return out;
}

const StageTimes& last_stage_times() { return stage_times; }

std::expected<std::vector<CarriedSymbol>, std::string> recover_names(std::uint8_t volume) {
  StageTimes times;
  auto clock = std::chrono::steady_clock::now();
  // 1. Both volumes' programs, before any pass; they stay in this thread's cache.
  if (auto loaded = volume::load(0); !loaded) return std::unexpected(loaded.error());
  if (auto loaded = volume::load(volume); !loaded) return std::unexpected(loaded.error());
  times.load = lap(clock);
  // 2. The transfer gives the first list and the report's table.
  xfer::Transfer transfer = xfer::transfer(volume);
  times.transfer = lap(clock);
  std::vector<CarriedSymbol> list = std::move(transfer.entries);
  Counters counts;
  // 3 to 16. The passes, the list sorted after the first (callees); the ctor pass sorts
  // its own.
  PassInput input{volume, list, transfer.rows};
  for (const Step& step : steps()) {
    auto step_clock = std::chrono::steady_clock::now();
    auto got = step.run(input);
    times.steps.emplace_back(step.name, lap(step_clock));
    if (!got) return std::unexpected(got.error());
    counts.*step.first += got->first;
    if (step.second) counts.*step.second += got->second;
    if (step.name == "callees") sort_by_section(list);
  }
  times.passes = lap(clock);
  // 17. The report.
  for (const std::string& line : report_lines(Volume::from_index(volume), transfer.rows, counts)) error_line(line);
  times.report = lap(clock);
  stage_times = times;
  return list;
}

std::expected<std::string, std::string> carried_list(std::uint8_t volume) {
  if (volume < 1 || volume >= Volume::kCount) fatal(fmt::format("no carried list for volume index {}", volume));
  auto list = recover_names(volume);
  if (!list) return std::unexpected(list.error());
  return list_text(*list);
}

ProgramHandle program_for_section(std::uint8_t volume, std::string_view section) {
  std::string_view label = section == "main" || section == "gcmn" || section == "demo" ? section : known_section(section);
  auto handle = label == "main" ? volume::program(volume) : volume::program(volume, label);
  if (!handle) volume::unloaded(handle.error());
  return std::move(*handle);
}

}  // namespace tovel::syms
