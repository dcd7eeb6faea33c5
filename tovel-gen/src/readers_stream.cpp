// The stream group's readers. The subtitle and ending tables are read as the game's own
// pointer walks go; the opening's, Func_str1070's and Func_str0880's tables have no
// symbol and are found through the part creators' code.
#include "tovel/gen/stream_readers.h"

#include <algorithm>

#include <fmt/format.h>

#include "manifest_groups.h"
#include "tovel/gen/codescan.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/part_creator.h"
#include "tovel/gen/volume.h"

namespace tovel::manifest {

namespace {

constexpr std::uint32_t kEnding = 0x0034eb60;
constexpr std::uint32_t kEndingTail = 0x0034f1f0;
// Bounds a stream's list when no end record turns up.
constexpr std::uint32_t kSubtitleRecords = 64;
constexpr std::uint32_t kOpeningRows = 64;
constexpr std::uint32_t kOpeningEnd = 100000;
constexpr std::uint32_t kLiA0Twelve = 0x2404000c;     // li $a0, 12: the event object's size
constexpr std::uint32_t kLbOpening = 0x8022842b;      // lb $v0, -31701($at): the mode test
constexpr std::uint32_t kSwZero38 = 0xac400038;       // sw $zero, 0x38($v0)
constexpr std::uint32_t kSwS2At30 = 0xac520030;       // sw $s2, 0x30($v0): the creator made
constexpr std::uint32_t kSwV1At2c = 0xac43002c;       // sw $v1, 0x2c($v0): its vtable
constexpr std::uint32_t kJalEffectFile = 0x0c050eb4;  // jal 0x00143ad0, the effect-file reader
constexpr std::uint32_t kOriPiLow = 0x34420fdb;       // ori $v0, $v0, 0x0fdb: pi's low half
constexpr std::uint32_t kCtrlWords = 512;
constexpr std::uint8_t kGleamrot = 1;
using mips::kV0, mips::kV1, mips::kA1;

using Code = std::vector<std::uint32_t>;

// The address of a lui r / addiu r, r pair starting at i; with `reg`, only of that register.
std::optional<std::uint32_t> pair_at(const Code& code, std::size_t i, std::optional<std::uint32_t> reg = std::nullopt) {
  // Out of range counts as no pair, so callers may probe a few words past the end of the code
  // without a check of their own.
  if (i + 1 >= code.size()) return std::nullopt;
  const std::uint32_t lui = code[i], addiu = code[i + 1];
  if (mips::opcode(lui) != mips::kOpLui || mips::opcode(addiu) != mips::kOpAddiu) return std::nullopt;
  // The addiu must read and write the lui's register; a pair that leaves its result in another
  // register is not matched.
  if (mips::rs(addiu) != mips::rt(lui) || mips::rt(addiu) != mips::rt(lui)) return std::nullopt;
  if (reg && mips::rt(lui) != *reg) return std::nullopt;
  return (mips::imm(lui) << 16) + static_cast<std::uint32_t>(mips::simm(addiu));
}

std::optional<std::size_t> find_word(const Code& code, std::uint32_t word, std::size_t from = 0) {
  for (std::size_t i = from; i < code.size(); ++i)
    if (code[i] == word) return i;
  return std::nullopt;
}


// What Func_str1070's code gives: its blocks' addresses and its creator's control function.
struct Creator1070 {
  // Distinct addresses, in the order the code first builds them; read_part_params_1070 keeps that
  // order in its list.
  std::vector<std::uint32_t> blocks;
  std::uint32_t ctrl = 0;
};

// The result has two layers. An error means the code lacks a pattern looked for here, while an
// empty optional means there is no such creator on the volume, which the callers turn into an
// empty list.
std::expected<std::optional<Creator1070>, std::string> creator_1070(const ProgramHandle& h) {
  if (h.volume != kGleamrot) return std::nullopt;
  auto code = part_creator_code(h, "str1070");
  if (!code) return std::unexpected(code.error());
  if (!*code) return std::nullopt;
  const Code& c = **code;
  Creator1070 out;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c[i] != kSwZero38) continue;
    // A block's address is built within the few words after the store, in whichever register, so
    // pairs starting one to three words on are tried. An address met again is dropped, or its
    // block would be listed twice.
    for (std::size_t k = i + 1; k <= i + 3; ++k)
      if (auto a = pair_at(c, k); a && std::find(out.blocks.begin(), out.blocks.end(), *a) == out.blocks.end())
        out.blocks.push_back(*a);
  }
  auto made = find_word(c, kSwS2At30);
  if (!made) return std::unexpected(std::string("Func_str1070 makes no qrPartCreate"));
  std::optional<std::uint32_t> vtable;
  // The search stops at the store of the finished creator and does not break on a match, so the
  // last vtable stored before that point wins. It starts at 2 because the pair lies in the two
  // words before the store.
  for (std::size_t i = 2; i < *made; ++i)
    if (c[i] == kSwV1At2c)
      if (auto a = pair_at(c, i - 2, kV1)) vtable = a;
  if (!vtable) return std::unexpected(std::string("Func_str1070's creator has no vtable"));
  // The control function is the vtable's fourth word, at byte 12.
  auto ctrl = h->read_u32(*vtable + 12);
  if (!ctrl) return std::unexpected(ctrl.error());
  out.ctrl = *ctrl;
  return out;
}

Value nones(std::size_t n) { return Value::list(Value::List(n, Value::none())); }

}  // namespace

Layout stream_file_lists() {
  const Layout list = Layout::rows_until(dwarf_row("STREAMDATA"), streamdata_end());
  // The table's length depends on the volume and must agree with the count in
  // read_stream_subtitles, which walks a table of the same length. A null pointer is a stream with
  // no list.
  return form::Rows{Layout::opt_ptr(list), std::nullopt, form::Computed{count_by_volume(134, 140)}, std::nullopt, 4096,
                    false};
}

Layout stream_pairs(std::uint32_t n) { return Layout::rows_fixed(Layout::array(2, dwarf_row("STREAMDATA")), n); }

Layout part_param_1070() {
  // The 14 floats fill bytes 0 to 55 and the three integers bytes 56 to 67. The last 12 of the 80
  // bytes have no member here.
  return form::RowStruct::make("PartParam1070", 80,
                               {{"f", 0, Layout::array(14, form::Float{})},
                                {"rate", 56, Layout::int_of(IntKind::I32)},
                                {"rate_rand", 60, Layout::int_of(IntKind::I32)},
                                {"life", 64, Layout::int_of(IntKind::I32)}},
                               "A `Func_str1070` part creator's block: base and random pairs (radius, angle, turn, height, "
                               "rise, the two spins), then the rate, its random part and the life.");
}

Layout part_model_1070() {
  return form::RowStruct::make("PartModel1070", 8,
                               {{"chunk", 0, Layout::int_of(IntKind::I32)}, {"scale", 4, form::Float{}}},
                               "A `Func_str1070` part's model: the chunk and its scale.");
}

Layout event_obj_row() {
  // `eff` and `rock` share offset 12 because the word at 8 tells which type the pointer leads to.
  // The layout cannot make that choice, so read_event_obj does, and its values must keep this
  // order of members.
  return form::RowStruct::make("EventObj", 16,
                               {{"cue", 0, Layout::int_of(IntKind::U32)},
                                {"name", 4, Layout::opt_ptr(Layout::text())},
                                {"eff", 12, Layout::opt_ptr(dwarf_row("qrEffPartParam0580"))},
                                {"rock", 12, Layout::opt_ptr(dwarf_row("qrObjPartParam0580"))}},
                               "An ending event entry (`qrEventObjTbl`): its cue, name and what it starts.");
}

RowEnd streamdata_end() {
  return RowEnd([](const Value& row) { return !row.as_list().empty() && row.as_list()[0].is_none(); });
}

RowEnd strbgm_end() {
  return RowEnd([](const Value& row) {
    const auto& m = row.as_list();
    // Both conditions are needed: a negative first member alone does not end the table. The size
    // test comes first, as it guards the access to the sixth member.
    return m.size() >= 6 && m[0].is_int() && m[0].as_int() < 0 && m[5].is_int() && m[5].as_int() == 5;
  });
}

RowEnd gate_arrival_end() {
  return RowEnd([](const Value& row) {
    const auto& m = row.as_list();
    return !m.empty() && m[0].is_int() && m[0].as_int() < 0;
  });
}

// Follows a table of pointers to lists of 12-byte records. A stream with a null pointer gives
// none, and one whose first record already ends the list gives an empty list, so the two stay
// distinct.
CustomReader read_stream_subtitles(std::uint32_t table) {
  return CustomReader([table](const ProgramHandle& h) -> std::expected<Value, std::string> {
    auto at = codescan::carry(h, table);
    if (!at) return std::unexpected(at.error());
    auto count = count_by_volume(134, 140)(h);
    if (!count) return std::unexpected(count.error());
    const Layout record = ev_msg_data_rows();
    Value::List streams;
    for (std::uint32_t j = 0; j < *count; ++j) {
      auto p = h->read_u32(*at + 4 * j);
      if (!p) return std::unexpected(p.error());
      if (*p == 0) {
        // The place is kept, so that an entry's index in the result is still its index in the
        // table.
        streams.push_back(Value::none());
        continue;
      }
      Value::List records;
      for (std::uint32_t k = 0; k < kSubtitleRecords; ++k) {
        // A record that does not read ends the stream's list as its end record would.
        auto r = layout::read(record, h, *p + 12 * k);
        // The end record, whose third member is none, is not added to the list.
        if (!r || r->as_list().size() < 3 || r->as_list()[2].is_none()) break;
        records.push_back(std::move(*r));
      }
      streams.push_back(Value::list(std::move(records)));
    }
    return Value::list(std::move(streams));
  });
}

// The four words and a name that is present must read, or the whole entry fails; only the
// parameter rows may be missing without an error.
std::expected<Value, std::string> read_event_obj(const ProgramHandle& h, std::uint32_t address) {
  std::uint32_t w[4];
  for (std::uint32_t k = 0; k < 4; ++k) {
    auto v = h->read_u32(address + 4 * k);
    if (!v) return std::unexpected(v.error());
    w[k] = *v;
  }
  Value name = Value::none();
  if (w[1] != 0) {
    auto t = layout::read(Layout::text(), h, w[1]);
    if (!t) return std::unexpected(t.error());
    name = std::move(*t);
  }
  // A parameter row that does not read is no row: the game would find nothing there.
  const auto row = [&](std::string_view type, std::uint32_t at) {
    auto v = layout::read(dwarf_row(type), h, at);
    return v ? std::move(*v) : Value::none();
  };
  Value eff = Value::none(), rock = Value::none();
  // The third word picks what the fourth points to: 0 an effect row, 1 an object row, 2 a pair of
  // pointers with the effect's first and the object's 4 bytes after it. If either pointer of the
  // pair does not read, both rows stay none, as they do for other values.
  if (w[2] == 0) {
    eff = row("qrEffPartParam0580", w[3]);
  } else if (w[2] == 1) {
    rock = row("qrObjPartParam0580", w[3]);
  } else if (w[2] == 2) {
    auto first = h->read_u32(w[3]);
    auto second = h->read_u32(w[3] + 4);
    if (first && second) {
      eff = row("qrEffPartParam0580", *first);
      rock = row("qrObjPartParam0580", *second);
    }
  }
  return Value::list({Value::integer(w[0]), std::move(name), std::move(eff), std::move(rock)});
}

CustomReader read_ending_events() {
  return CustomReader([](const ProgramHandle& h) -> std::expected<Value, std::string> {
    auto first = codescan::carry(h, kEnding);
    if (!first) return std::unexpected(first.error());
    auto second = codescan::carry(h, kEndingTail);
    if (!second) return std::unexpected(second.error());
    // Entries are 16 bytes and a partial one counts as whole. With the two constants as they
    // stand, the gap is 0x690, or 1680 bytes, which gives 105 entries. The comparison keeps the
    // unsigned difference from wrapping when the tail does not lie after the first part.
    const std::uint32_t n = *second > *first ? (*second - *first + 15) / 16 : 0;
    Value::List out;
    // Both calls append to the same list, so their order is the order of the events.
    const auto entries = [&](std::uint32_t base, std::uint32_t count) -> std::expected<void, std::string> {
      for (std::uint32_t k = 0; k < count; ++k) {
        auto e = read_event_obj(h, base + 16 * k);
        if (!e) return std::unexpected(e.error());
        out.push_back(std::move(*e));
      }
      return {};
    };
    if (auto r = entries(*first, n); !r) return std::unexpected(r.error());
    // Nothing bounds the tail as its own start bounds the first part, so its length is fixed at
    // six entries.
    if (auto r = entries(*second, 6); !r) return std::unexpected(r.error());
    return Value::list(std::move(out));
  });
}

CustomReader read_opening_events() {
  return CustomReader([](const ProgramHandle& h) -> std::expected<Value, std::string> {
    auto code = part_creator_code(h, "str0710");
    if (!code) return std::unexpected(code.error());
    if (!*code) return Value::list({});
    const Code& c = **code;
    auto made = find_word(c, kLiA0Twelve);
    if (!made) return std::unexpected(std::string("Func_str0710 makes no qrEventObj"));
    std::optional<std::uint32_t> table;
    // Pairs before the event object is made belong to other things; the first one after it, in
    // whichever register, is taken as the table.
    for (std::size_t i = *made; i < c.size() && !table; ++i) table = pair_at(c, i);
    if (!table) return std::unexpected(std::string("Func_str0710 builds no table"));
    Value::List out;
    for (std::uint32_t k = 0; k < kOpeningRows; ++k) {
      auto e = read_event_obj(h, *table + 16 * k);
      if (!e) return std::unexpected(e.error());
      // The cue is tested before the entry is moved into the list, as a moved-from value can't be
      // relied on. The end row itself is kept, and the walk stops after 64 rows even if none has
      // that cue.
      const bool last = e->as_list()[0].as_int() == kOpeningEnd;
      out.push_back(std::move(*e));
      if (last) break;
    }
    return Value::list(std::move(out));
  });
}

CustomReader read_opening_texts() {
  return CustomReader([](const ProgramHandle& h) -> std::expected<Value, std::string> {
    auto code = part_creator_code(h, "str0710");
    if (!code) return std::unexpected(code.error());
    // Four nones and not an empty list, so the result has the same length with or without the
    // creator.
    if (!*code) return nones(4);
    const Code& c = **code;
    Value::List texts;
    for (std::size_t i = 0; i < c.size(); ++i) {
      if (c[i] != kLbOpening) continue;
      std::size_t found = 0;
      // After each mode test at most two texts are taken from the next 16 words, and only those
      // built in $a1. Two tests with two texts each make the four that the check below demands.
      for (std::size_t k = i + 1; k <= i + 16 && k < c.size() && found < 2; ++k) {
        auto a = pair_at(c, k, kA1);
        if (!a) continue;
        auto t = layout::read(Layout::text(), h, *a);
        if (!t) return std::unexpected(t.error());
        texts.push_back(std::move(*t));
        ++found;
      }
    }
    if (texts.size() != 4) return std::unexpected(fmt::format("Func_str0710 builds {} texts", texts.size()));
    return Value::list(std::move(texts));
  });
}

// Gives one row for each distinct block that creator_1070 finds, and fails as a whole if one of
// them does not read.
CustomReader read_part_params_1070() {
  return CustomReader([](const ProgramHandle& h) -> std::expected<Value, std::string> {
    auto creator = creator_1070(h);
    if (!creator) return std::unexpected(creator.error());
    Value::List out;
    if (!*creator) return Value::list({});
    const Layout block = part_param_1070();
    for (std::uint32_t a : (*creator)->blocks) {
      auto v = layout::read(block, h, a);
      if (!v) return std::unexpected(v.error());
      out.push_back(std::move(*v));
    }
    return Value::list(std::move(out));
  });
}

CustomReader read_part_models_1070() {
  return CustomReader([](const ProgramHandle& h) -> std::expected<Value, std::string> {
    auto creator = creator_1070(h);
    if (!creator) return std::unexpected(creator.error());
    if (!*creator) return Value::list({});
    Code ctrl;
    for (std::uint32_t i = 0; i < kCtrlWords; ++i) {
      auto w = h->read_u32((*creator)->ctrl + 4 * i);
      if (!w) return std::unexpected(w.error());
      ctrl.push_back(*w);
      // The code ends at the first return, or after 512 words if there is none; a word that does
      // not read before then is an error.
      if (*w == mips::kJrRa) break;
    }
    std::optional<std::uint32_t> table;
    // Values up to 0xfffff are not taken as the table's address. Of the rest the lowest wins: if
    // the code builds both 0x350010 and 0x350014, the table starts at 0x350010.
    for (std::size_t i = 0; i < ctrl.size(); ++i)
      if (auto a = pair_at(ctrl, i, kV0); a && *a > 0xfffff) table = table ? std::min(*table, *a) : *a;
    if (!table) return std::unexpected(std::string("the creator's Ctrl builds no table"));
    // Ten rows of 8 bytes, 80 bytes in all; the count is fixed here and not read from the code.
    return layout::read(Layout::rows_fixed(part_model_1070(), 10), h, *table);
  });
}

CustomReader read_part_chunks_1070() {
  return CustomReader([](const ProgramHandle& h) -> std::expected<Value, std::string> {
    if (h.volume != kGleamrot) return nones(6);
    auto code = part_creator_code(h, "str1070");
    if (!code) return std::unexpected(code.error());
    if (!*code) return nones(6);
    const Code& c = **code;
    auto call = find_word(c, kJalEffectFile);
    if (!call) return std::unexpected(std::string("Func_str1070 reads no effect file"));
    std::optional<std::uint32_t> table;
    // The chunk names' table is the first address built in $v0 after the call. The scan starts
    // with the call's delay slot, which can hold the first half of the pair.
    for (std::size_t i = *call + 1; i < c.size() && !table; ++i) table = pair_at(c, i, kV0);
    if (!table) return std::unexpected(std::string("Func_str1070 names no chunks"));
    return layout::read(Layout::array(6, Layout::ptr(Layout::text())), h, *table);
  });
}

CustomReader read_hit_rot_0880() {
  return CustomReader([](const ProgramHandle& h) -> std::expected<Value, std::string> {
    auto code = part_creator_code(h, "str0880");
    if (!code) return std::unexpected(code.error());
    if (!*code) return Value::list({});
    const Code& c = **code;
    auto pi = find_word(c, kOriPiLow);
    if (!pi) return std::unexpected(std::string("Func_str0880 loads no pi"));
    std::optional<std::uint32_t> table;
    // Walks back from the load of pi to the nearest pair, at most 12 words away. The lui of pi
    // itself can't match, because an ori follows it and not an addiu. `back <= *pi` keeps the
    // index from wrapping: with pi at word 5, words 4 down to 0 are tried.
    for (std::size_t back = 1; back <= 12 && back <= *pi && !table; ++back) table = pair_at(c, *pi - back);
    if (!table) return std::unexpected(std::string("Func_str0880 builds no table"));
    return layout::read(rotations(4), h, *table);
  });
}

}  // namespace tovel::manifest
