// The desktop's readers. Each carries its volume-1 code address to the volume and looks
// at the code there, so a volume whose routine moved still finds its tables.
#include "tovel/gen/desktop_readers.h"

#include <fmt/format.h>

#include <algorithm>

#include "tovel/data/fatal.h"
#include "tovel/gen/codescan.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/sinit.h"
#include "tovel/gen/volume.h"

namespace tovel::manifest {

namespace {

constexpr std::uint32_t kCheckName = 0x00418db0;
// The loop test must lie within this many words of the function's start.
constexpr std::uint32_t kCheckNameWords = 256;
constexpr std::uint32_t kMotherPause = 0x00167940;
constexpr std::string_view kMakePacketStr = "MakePacketStr__8qrSpriteFPci";
using mips::kOpSlti, mips::kOpBne, mips::kA1, mips::kV0;

// The words from the address up to `count` or the end of what reads, whichever is first.
std::vector<std::uint32_t> words_up_to(const ProgramHandle& h, std::uint32_t address, std::uint32_t count) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto w = h->read_u32(address + 4 * i);
    // A failed read ends the list quietly, so a function near the end of a segment can still be
    // scanned. Callers must accept fewer words than they asked for.
    if (!w) break;
    out.push_back(*w);
  }
  return out;
}

}  // namespace

// Takes the number of names from the loop that walks them: an slti directly followed by a bne that
// jumps back while $v0 is not zero. For slti $v0, $s0, 12 the bound is 12. The first such pair in
// the code decides.
CountFn check_name_bound() {
  return CountFn([](const ProgramHandle& h) -> std::expected<std::uint32_t, std::string> {
    auto at = codescan::carry(h, kCheckName);
    if (!at) return std::unexpected(at.error());
    const std::vector<std::uint32_t> code = words_up_to(h, *at, kCheckNameWords);
    // Written as i + 1 < size because size() - 1 would wrap round on an empty list.
    for (std::size_t i = 0; i + 1 < code.size(); ++i) {
      const std::uint32_t slti = code[i], bne = code[i + 1];
      // bne treats its operands alike, so $zero may stand on either side.
      const bool v0_against_zero = (mips::rs(bne) == kV0 && mips::rt(bne) == 0) || (mips::rs(bne) == 0 && mips::rt(bne) == kV0);
      // A negative branch offset jumps backwards, which marks a loop; a forward branch after an
      // slti is passed over.
      if (mips::opcode(slti) != kOpSlti || mips::opcode(bne) != kOpBne || !v0_against_zero || mips::simm(bne) >= 0)
        continue;
      // A bound below zero runs the loop over no name.
      return static_cast<std::uint32_t>(std::max(mips::simm(slti), 0));
    }
    return std::unexpected(fmt::format("CheckName at 0x{:08x}: no loop bound", *at));
  });
}

// Finds the pause texts by scanning the function for calls to MakePacketStr and working out which
// address each call gets in $a1. The texts come out in the order of the calls.
CustomReader read_pause_texts() {
  return CustomReader([](const ProgramHandle& h) -> std::expected<Value, std::string> {
    auto at = codescan::carry(h, kMotherPause);
    if (!at) return std::unexpected(at.error());
    auto hit = h->symbol_at(*at);
    if (!hit || hit->symbol->type != 2) return std::unexpected(fmt::format("no function starts at 0x{:08x}", *at));
    const Symbol* make = h->symbol(kMakePacketStr);
    if (make == nullptr) return std::unexpected(std::string("no MakePacketStr"));
    const std::uint32_t start = hit->symbol->value;
    const std::vector<std::uint32_t> code = words_up_to(h, start, hit->symbol->size / 4);
    Value::List texts;
    for (std::size_t i = 0; i < code.size(); ++i) {
      // A jal holds only 28 bits of its target and takes the top four from its own place in
      // memory, so the instruction's address is needed.
      const std::uint32_t pc = start + static_cast<std::uint32_t>(4 * i);
      if (!mips::is_jal(code[i]) || mips::jal_target(pc, code[i]) != make->value) continue;
      // The last address a1 gets before the call is the one the call draws.
      std::optional<std::uint32_t> text;
      // Looks at the eight words before the call, or fewer near the function's start. For a call
      // at word 10, k runs from 2 to 8, so the last pair tried is words 8 and 9.
      for (std::size_t k = i >= 8 ? i - 8 : 0; k + 1 < i; ++k)
        if (mips::rt(code[k]) == kA1 && mips::rs(code[k + 1]) == kA1 && mips::rt(code[k + 1]) == kA1)
          if (auto a = mips::lui_addiu(code[k], code[k + 1])) text = a;
      // A call whose $a1 is not built by such a pair is passed over; the count below notices if
      // that loses a text.
      if (!text) continue;
      auto t = layout::read(Layout::text(), h, *text);
      if (!t) return t;
      texts.push_back(std::move(*t));
    }
    // Demanding exactly two makes a missed or extra call an error instead of a wrong list.
    if (texts.size() != 2) return std::unexpected(fmt::format("qrThMother: {} texts for its pause", texts.size()));
    return Value::list(std::move(texts));
  });
}

}  // namespace tovel::manifest

namespace tovel::manifest {

// Ends at a pair of two empty items. A row with just one of them empty is still part of the page.
RowEnd page_end() {
  return RowEnd([](const Value& row) {
    const auto& items = row.as_list();
    return items.size() == 2 && items[0].is_none() && items[1].is_none();
  });
}

Layout bbs_thread_row() {
  // As an unsigned number -4 is 0xFFFFFFFC, which moves a 32-bit address back by four bytes when
  // added.
  Layout post = dwarf_row("qrBBSMsgList", {{"message", form::CountedTexts{static_cast<std::uint32_t>(-4)}},
                                            {"maxLines", form::Omit{}}});
  return dwarf_row("qrBBSThreadList", {{"msgList", form::CountedRows{std::move(post), 4}}, {"msgNum", form::Omit{}}});
}

// Builds the value of an unused trade row from the row's own layout, so it follows the members'
// widths. The item gets all ones in its first two numbers and 0 in the third, and the other
// members get 0.
Value empty_trade(const Layout& trade_row) {
  const auto* trade = trade_row.as<form::RowStruct>();
  if (trade == nullptr || trade->def->members.size() < 2) fatal("qrTradeList is not an item entry and a value");
  const auto* item = trade->def->members[0].layout.as<form::RowStruct>();
  // The loop below indexes members 0 to 2, so the count is checked first.
  if (item == nullptr || item->def->members.size() != 3) fatal("qrTradeList's item is not an id and two bytes");
  Value::List entry;
  for (std::size_t k = 0; k < 3; ++k) {
    const auto* n = item->def->members[k].layout.as<form::Int>();
    if (n == nullptr) fatal("qrTradeList's item holds something other than numbers");
    // Keeps as many one bits as the member is wide: 2 bytes shift by 48 and leave 0xFFFF. The
    // width must not be 0, since a shift by 64 is undefined.
    const std::uint64_t ones = ~std::uint64_t{0} >> (64 - 8 * width(n->kind));
    entry.push_back(Value::integer(int_of_kind(k < 2 ? ones : 0, n->kind)));
  }
  Value::List out{Value::list(std::move(entry))};
  // An omitted member has no place in the row's value, so it gets no zero.
  for (std::size_t k = 1; k < trade->def->members.size(); ++k)
    if (!trade->def->members[k].layout.is<form::Omit>()) out.push_back(Value::integer(0));
  return Value::list(std::move(out));
}

}  // namespace tovel::manifest

namespace tovel::manifest {

namespace {

constexpr std::uint32_t kMailTbl = 0x0041dfd0;
constexpr std::uint32_t kMailTblParody = 0x00425280;

}  // namespace

// The table's address is carried, but its length is taken from mail_tables: one row for each reply
// pair. Both must use the same parody flag, or one table would be read with the other's length.
CustomReader read_mail_table(bool parody, Layout row) {
  return CustomReader([parody, row = std::move(row)](const ProgramHandle& h) -> std::expected<Value, std::string> {
    auto tables = sinit::mail_tables(h.volume, parody);
    if (!tables) return std::unexpected(tables.error());
    auto at = codescan::carry(h, parody ? kMailTblParody : kMailTbl);
    if (!at) return std::unexpected(at.error());
    return layout::read(Layout::rows_fixed(row, static_cast<std::uint32_t>((*tables)->replies.size())), h, *at);
  });
}

// Gives the reply pairs themselves, as many as read_mail_table reads rows for the same flag.
CustomReader read_reply_slots(bool parody) {
  return CustomReader([parody](const ProgramHandle& h) -> std::expected<Value, std::string> {
    auto tables = sinit::mail_tables(h.volume, parody);
    if (!tables) return std::unexpected(tables.error());
    Value::List slots;
    slots.reserve((*tables)->replies.size());
    for (auto [first, second] : (*tables)->replies)
      slots.push_back(Value::list({Value::integer(first), Value::integer(second)}));
    return Value::list(std::move(slots));
  });
}

// Here mail_tables supplies both the address and the row count for this volume, so no address is
// carried.
CustomReader read_reply_table(bool parody, Layout row) {
  return CustomReader([parody, row = std::move(row)](const ProgramHandle& h) -> std::expected<Value, std::string> {
    auto tables = sinit::mail_tables(h.volume, parody);
    if (!tables) return std::unexpected(tables.error());
    return layout::read(Layout::rows_fixed(row, (*tables)->reply_rows), h, (*tables)->reply_table);
  });
}

}  // namespace tovel::manifest
