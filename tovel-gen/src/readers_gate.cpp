// The field UI group's two readers that follow a branch of the console code: the gate's
// refusal of story areas, and the epitaph tables of the items with no table of their own.
#include <fmt/format.h>

#include "fieldui_code.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/fieldui.h"

namespace tovel::manifest {

namespace {

using Read = std::expected<Value, std::string>;

constexpr std::uint32_t kGateWarp = 0x0055df10;    // gcmn, the gate's warp
constexpr std::uint32_t kEpitaphs = 0x0057aa80;    // gcmn, the epitaph pages' chooser
constexpr std::string_view kOpen = "Open__9qrMessageFP11qrEvMsgDataPcii";
using mips::kA1, mips::kOpBeq, mips::kOpSlti, mips::kOpSltiu, mips::kOpLb, mips::kOpLbu;
// How far before qrMessage::Open the record's address may be built.
constexpr std::size_t kRecordReach = 16;
// How far after the item's number the branch on it may follow.
constexpr std::size_t kBranchReach = 4;
constexpr std::uint32_t kBranchTableWords = 42;

// A lui rX / addiu rX, rX pair at word i (on reg when given): its address.
std::optional<std::uint32_t> pair_on(const std::vector<std::uint32_t>& w, std::size_t i,
                                     std::optional<std::uint32_t> reg = std::nullopt) {
  if (i + 1 >= w.size()) return std::nullopt;
  auto a = mips::lui_addiu(w[i], w[i + 1]);
  if (!a || mips::rt(w[i + 1]) != mips::rt(w[i]) || (reg && mips::rt(w[i]) != *reg)) return std::nullopt;
  return a;
}

// The flag's index of the first byte load from the save's `eventStatus` bytes.
std::optional<std::size_t> status_load(const std::vector<std::uint32_t>& w) {
  for (std::size_t i = 0; i < w.size(); ++i) {
    const std::uint32_t op = mips::opcode(w[i]);
    const std::int32_t offset = mips::simm(w[i]);
    if ((op == kOpLb || op == kOpLbu) && offset >= kEventStatusFirst && offset <= kEventStatusLast) return i;
  }
  return std::nullopt;
}

}  // namespace

CustomReader read_gate_refusal() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    auto warp = fieldui::function_words(h, kGateWarp);
    if (!warp) return std::unexpected(warp.error());
    const auto& w = warp->words;
    // Saltwhirl's gate tests no story flag: it refuses nothing.
    const auto load = status_load(w);
    if (!load) return Value::none();
    const std::int32_t status = mips::simm(w[*load]) - kEventStatusFirst;

    const Symbol* open = h->symbol(kOpen);
    if (open == nullptr) return std::unexpected(std::string("no qrMessage::Open"));
    std::optional<std::size_t> call;
    for (std::size_t i = 0; i < w.size() && !call; ++i)
      if (mips::is_jal(w[i]) && mips::jal_target(warp->address + 4 * static_cast<std::uint32_t>(i), w[i]) == open->value)
        call = i;
    if (!call) return std::unexpected(std::string("no call to qrMessage::Open"));
    // The record goes to Open in $a1, built before the call or in its delay slot.
    std::optional<std::uint32_t> record;
    std::size_t record_at = 0;
    for (std::size_t i = *call >= kRecordReach ? *call - kRecordReach : 0; i <= *call; ++i)
      if (auto a = pair_on(w, i, kA1)) record = a, record_at = i;
    if (!record) return std::unexpected(std::string("the refusal's record is not built into $a1"));

    // After the flag's test: the story areas' table, and the bound of the loop over it.
    std::optional<std::uint32_t> table, count;
    for (std::size_t i = *load + 1; i < w.size(); ++i) {
      const std::uint32_t op = mips::opcode(w[i]);
      if (!count && (op == kOpSlti || op == kOpSltiu) && mips::simm(w[i]) > 0)
        count = static_cast<std::uint32_t>(mips::simm(w[i]));
      if (!table && i != record_at)
        if (auto a = pair_on(w, i); a && mips::rt(w[i]) != kA1) table = a;
    }
    if (!table || !count)
      return std::unexpected(fmt::format("0x{:08x}: the refusal's table or count not found", warp->address));
    auto areas = codescan::words(h, *table, *count);
    if (!areas) return std::unexpected(areas.error());
    Value::List area_values;
    for (std::uint32_t a : *areas) area_values.push_back(Value::integer(static_cast<std::int32_t>(a)));
    auto msg = layout::read(ev_msg_data_rows(), h, *record);
    if (!msg) return msg;
    return Value::list({Value::integer(status), Value::list(std::move(area_values)), std::move(*msg)});
  });
}

CustomReader read_epitaph_branch(Layout layout, std::uint32_t item) {
  return CustomReader([layout = std::move(layout), item](const ProgramHandle& h) -> Read {
    auto chooser = fieldui::function_words(h, kEpitaphs);
    if (!chooser) return std::unexpected(chooser.error());
    const auto& w = chooser->words;
    // li r, item; then beq on r: the item's own branch.
    std::optional<std::uint32_t> target;
    for (std::size_t i = 0; i < w.size() && !target; ++i) {
      if (mips::opcode(w[i]) != mips::kOpAddiu || mips::rs(w[i]) != 0 ||
          mips::simm(w[i]) != static_cast<std::int32_t>(item))
        continue;
      const std::uint32_t r = mips::rt(w[i]);
      for (std::size_t j = i + 1; j < w.size() && j <= i + kBranchReach && !target; ++j) {
        if (mips::opcode(w[j]) != kOpBeq || (mips::rs(w[j]) != r && mips::rt(w[j]) != r)) continue;
        const std::uint32_t pc = chooser->address + 4 * static_cast<std::uint32_t>(j);
        target = pc + 4 + (static_cast<std::uint32_t>(mips::simm(w[j])) << 2);
      }
    }
    if (!target) return std::unexpected(fmt::format("0x{:08x} tests no item {}", chooser->address, item));
    auto branch = codescan::prologue(h, *target);
    if (!branch) return std::unexpected(branch.error());
    auto tables = mips::lui_addiu_addresses(*branch, 0, kBranchTableWords);
    if (tables.empty()) return std::unexpected(fmt::format("item {}'s branch builds no table", item));
    return layout::read(layout, h, tables.front());
  });
}

}  // namespace tovel::manifest
