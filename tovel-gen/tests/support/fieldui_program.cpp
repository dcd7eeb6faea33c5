#include "fieldui_program.h"

#include <fmt/format.h>

#include "fieldui_disc.h"
#include "manifest_disc.h"
#include "mips_encoder.h"
#include "tovel/gen/fieldui.h"

namespace tovel::test {

namespace {

namespace m = mips;

// Volume 1's addresses of what the readers look into, and of the fields patched here.
constexpr std::uint32_t kGiftWeigher = kFieldUiCode;          // from main's code
constexpr std::uint32_t kOpen = kFieldUiCode + 0x100;        // qrMessage::Open, from main's code
constexpr std::uint32_t kCheckVoiceGroup = 0x0017fff0;       // main
constexpr std::uint32_t kVoiceCases = 0x40;                  // from qrCheckVoiceGrp, 12 bytes a case
constexpr std::uint32_t kMoggleFluteMenu = 0x0052f980;       // gcmn
constexpr std::uint32_t kGateWarp = 0x0055df10;              // gcmn
constexpr std::uint32_t kEpitaphs = 0x0057aa80;              // gcmn
constexpr std::uint32_t kBreederMenuStr = 0x00377e24;        // gcmn, below the overlays
constexpr std::uint32_t kMoggleCallWarn = 0x00377e7c;        // `moggle_warn`
constexpr std::uint32_t kZenthraStatus = 0x00377e90;         // `zenthra_status`
constexpr std::uint32_t kRecordStr = 0x00377e48;             // `record_str`
constexpr std::uint32_t kGateWordList = 0x0033ed60;          // `gate_word_list_msg`, just after `helpStr`
constexpr std::uint32_t kElements = 0x00651000;              // `elements`, 12 bytes a row
constexpr std::uint32_t kFieldUiGp = 0x00377ff0;
constexpr std::uint32_t kStatus = 7;                         // the flag the later gates test

constexpr std::uint32_t u16(std::int32_t n) { return static_cast<std::uint16_t>(n); }

void put_words(Region& r, std::uint32_t at, const Words& w) {
  for (std::size_t i = 0; i < w.size(); ++i) r.put32(at + 4 * static_cast<std::uint32_t>(i), w[i]);
}
void put_code(Bytes& code, std::uint32_t offset, const Words& w) {
  for (std::size_t i = 0; i < w.size(); ++i) le::store32(code.data() + offset + 4 * i, w[i]);
}
std::uint32_t size_of(const Words& w) { return static_cast<std::uint32_t>(4 * w.size()); }

// `n` halves from `first` on, two to a word, after a word of their own.
Bytes halves(std::uint32_t n, std::uint32_t first) {
  Bytes out(2 * n);
  for (std::uint32_t k = 0; k < n; ++k) le::store16(out.data() + 2 * k, static_cast<std::uint16_t>(first + 7 * k));
  return out;
}

// A field menu list's data: display, width, count and items.
std::uint32_t menu_data(Region& r, std::int16_t count, std::uint32_t items) {
  Bytes b(6, 0);
  le::store16(b.data(), 1);
  le::store16(b.data() + 2, 8);
  le::store16(b.data() + 4, static_cast<std::uint16_t>(count));
  const Bytes list = halves(items, 300);
  b.insert(b.end(), list.begin(), list.end());
  const std::uint32_t at = r.alloc(static_cast<std::uint32_t>(b.size()));
  r.put(at, b);
  return at;
}

// A row of three pointers, each to a page of three lines.
std::uint32_t three_pages(Region& r, std::string_view name, Volume v) {
  const std::uint32_t table = r.alloc(12);
  for (std::uint32_t p = 0; p < 3; ++p) {
    const std::string l0 = fmt::format("{} page {} v{}", name, p, v.index() + 1);
    r.put32(table + 4 * p, r.texts({l0, "line 1", "line 2"}));
  }
  return table;
}

// The menu lists' edge cases on every volume: row 1 has no data, row 2 counts 70 items
// (the menu shows 64), row 3 counts -1 (none).
void menu_list_edges(Region& gcmn, std::uint32_t s) {
  gcmn.put32(kElements + s + 12 * 1 + 8, 0);
  gcmn.put32(kElements + s + 12 * 2 + 8, menu_data(gcmn, 70, 70));
  gcmn.put32(kElements + s + 12 * 3 + 8, menu_data(gcmn, -1, 0));
}

// The record window's words in columns of 16: five pieces, the fourth all spaces.
void record_window(Region& data, std::uint32_t s) {
  const std::string text = fmt::format("{:<16}{:<16}{:<16}{:16}{}", "slot 1", "slot 2", "Unused", "", "CARD 1");
  data.put32(kRecordStr + s, data.texts({text}));
}

// From Gleamrot on `helpStr` is followed by the Flag Race's and the Item List's
// pointers: here those of `gateWordListMsg`, whose rows 16 to 19 (the page titles) get
// six pieces; and `zenthraStatusStr` by the race's pause and the Item List's groups.
void gleamrot_words(Region& data, Volume v, std::uint32_t s) {
  for (std::uint32_t row = 16; row < 20; ++row) {
    const std::string first = fmt::format("tag {} v{}", row - 16, v.index() + 1);
    data.put32(kGateWordList + s + 4 * row, data.texts({first, "b", "c", "d", "e", "f"}));
  }
  data.put32(kZenthraStatus + s + 8, data.texts({fmt::format("item list rows v{}", v.index() + 1)}));
}

// The gate's warp: Saltwhirl's tests no flag; the later ones refuse three story areas
// while eventStatus[7] is set, with Coryl's line.
Words gate_warp(Region& gcmn, Volume v, std::uint32_t open) {
  if (v.index() == 0) return gate_warp_code({});
  const std::uint32_t table = gcmn.alloc(12);
  put_words(gcmn, table, {31, 32, 40u + v.index()});
  const std::uint32_t record = gcmn.alloc(12);
  put_words(gcmn, record,
            {0x0103, gcmn.texts({"Coryl"}), gcmn.texts({fmt::format("Not now v{}.", v.index() + 1), "The bracelet", "is off."})});
  return gate_warp_code({.status = kStatus, .table = table, .count = 3, .record = record, .open = open});
}

// qrCheckVoiceGrp's 17 cases: case k loads 2k + the volume, but case 5 loads nothing.
Bytes voice_groups(Region& data, Volume v, std::uint32_t at) {
  const std::uint32_t table = data.alloc(4 * 17);
  Words code = voice_group_code(17, table);
  code.resize(kVoiceCases / 4, m::nop());
  for (std::uint32_t k = 0; k < 17; ++k) {
    data.put32(table + 4 * k, at + size_of(code));
    const std::uint32_t first = k == 5 ? m::nop() : m::addiu(m::kV0, m::kZero, static_cast<std::int32_t>(2 * k + v.index()));
    code.insert(code.end(), {first, m::jr(m::kRa), m::nop()});
  }
  Bytes out(code.size() * 4);
  for (std::size_t i = 0; i < code.size(); ++i) le::store32(out.data() + 4 * i, code[i]);
  return out;
}

// The gift tables the weigher builds, seeded by the volume.
struct Gifts {
  std::uint32_t wants, bands, rates;
};
Gifts gift_tables(Region& data, Volume v) {
  Gifts g{data.alloc(20 * 16 * 4), data.alloc(2 * 4 * 4), data.alloc(20 * 14 * 2)};
  for (std::uint32_t k = 0; k < 20 * 16; ++k)
    put_words(data, g.wants + 4 * k, {(k % 200 + 1) | (1u << 16) | ((k & 1) << 24)});
  for (std::uint32_t k = 0; k < 8; ++k) data.put32(g.bands + 4 * k, 1000 * (k + 1) + v.index());
  data.put(g.rates, halves(20 * 14, 10 + v.index()));
  return g;
}

// The Flag Race's rankings and offered Moggles, three a town.
std::pair<std::uint32_t, std::uint32_t> race_tables(Region& gcmn, Volume v) {
  const std::uint32_t ranks = gcmn.alloc(12 * 8), moggles = gcmn.alloc(12 * 8);
  for (std::uint32_t k = 0; k < 12; ++k) {
    gcmn.put32(ranks + 8 * k, gcmn.texts({fmt::format("racer {} v{}", k, v.index() + 1)}));
    gcmn.put32(ranks + 8 * k + 4, u16(static_cast<std::int32_t>(600 + 30 * k)) | (u16(static_cast<std::int32_t>(k + 3)) << 16));
    gcmn.put(moggles + 8 * k, halves(4, 40 + k));
  }
  return {ranks, moggles};
}

}  // namespace

FieldUiProgram fieldui_program(Volume v, Region& data, Region& gcmn, Bytes& code, std::uint32_t code_base,
                               bool given_menus) {
  const std::uint32_t s = manifest_shift(v);
  const bool later = v.index() > 0;
  FieldUiProgram out;
  out.gp = kFieldUiGp + s;

  if (!given_menus) menu_list_edges(gcmn, s);
  record_window(data, s);
  if (later) gleamrot_words(data, v, s);

  // qrMessage::Open, which the gate calls with the refusal's record.
  const std::uint32_t open = code_base + kOpen;
  put_code(code, kOpen, {m::jr(m::kRa), m::nop()});
  out.main.push_back({"Open__9qrMessageFP11qrEvMsgDataPcii", open, 8, true});
  const Words warp = gate_warp(gcmn, v, open);
  put_words(gcmn, kGateWarp + s, warp);
  out.gcmn.push_back({"WarpGate__9qrGtMenuFi", kGateWarp + s, size_of(warp), true});

  const Words epitaphs =
      epitaph_code({{287, 0}, {288, three_pages(gcmn, "epitaph m1", v)}, {289, three_pages(gcmn, "epitaph m2", v)}});
  put_words(gcmn, kEpitaphs + s, epitaphs);
  out.gcmn.push_back({"GetEpitaphStr__Fi", kEpitaphs + s, size_of(epitaphs), true});

  const Words flute = moggle_flute_code(later ? std::optional(kMoggleCallWarn + 4 + s) : std::nullopt, out.gp);
  put_words(gcmn, kMoggleFluteMenu + s, flute);
  out.gcmn.push_back({"MogglesuCallMenu__Fv", kMoggleFluteMenu + s, size_of(flute), true});

  // The breeder's rows: the Flag Race and its Rankings from Gleamrot on.
  const std::string who = fmt::format("v{}", v.index() + 1);
  data.put32(kBreederMenuStr + s, later ? data.texts({"Feed " + who, "About", "Leave", "Flag Race", "Rankings"})
                                        : data.texts({"Feed " + who, "About", "Leave"}));
  out.main.push_back({"breederMenuStr", kBreederMenuStr + s, 4, false});

  out.voice_address = kCheckVoiceGroup + s;
  out.voice_code = voice_groups(data, v, out.voice_address);
  out.voice_symbol = {"qrCheckVoiceGrp__Fi", out.voice_address, 13 * 4, true};

  if (later) {
    const Gifts g = gift_tables(data, v);
    const Words weigher = gift_weigher_code(g.wants, g.bands, g.rates);
    put_code(code, kGiftWeigher, weigher);
    out.main.push_back({"WeighPresent__Fii", code_base + kGiftWeigher, size_of(weigher), true});
    const auto [ranks, moggles] = race_tables(gcmn, v);
    out.finders = fmt::format("{} {} {:x} {:x}\n", manifest::kRaceGetterSeam, v.index() + 1, ranks, moggles);
  }
  return out;
}

}  // namespace tovel::test
