/*
 * Lays out a small overlay of model and object tables, their texts and the MIPS routines that
 * refer to them, then wraps it in an overlay file and an executable. statics_overlay works in two
 * passes, because the code lies before the data yet holds its addresses: the first measures the
 * code, the second places the data right behind it and encodes the code again. Texts, tables and
 * town infos are tied together by string keys. statics_program takes the resulting image, while
 * statics_archive builds its members separately.
 */
#include "statics_fixture.h"

#include <algorithm>

#include <fmt/format.h>

#include "archive_builder.h"
#include "elf_builder.h"
#include "mips_encoder.h"
#include "qrs_builder.h"
#include "tovel/data/overlay.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/placement/statics.h"

namespace tovel::test {

namespace {

using namespace mips;

// Keys of the data's texts, each text added once.
std::string text_key(GlobalsImage& image, const std::optional<std::string>& text) {
  // A missing text gives an empty key, which callers turn into a null pointer. Equal texts share
  // one address: rt_house in a model table and in a town's rows is a single global.
  if (!text) return "";
  const std::string key = "text:" + *text;
  if (!image.has(key)) image.text(*text, key);
  return key;
}

// A row is 20 bytes with the name pointer at 4 and the posname pointer at 12, so the third row's
// name pointer is at 44. Pointers are first gathered by offset, since the loop adds the texts to
// the image and the table itself is added only after them. The returned bytes still hold zeros in
// the pointer fields.
Bytes model_bytes(GlobalsImage& image, const std::vector<StaticsModel>& rows, GlobalsImage::Global*& out,
                  std::string name, bool named) {
  std::vector<std::pair<std::uint32_t, std::string>> points;
  Bytes bytes;
  for (const StaticsModel& m : rows) {
    const auto at = static_cast<std::uint32_t>(bytes.size());
    le::put32(bytes, m.pass);
    le::put32(bytes, 0);
    le::put32(bytes, m.postype);
    le::put32(bytes, 0);
    le::put32(bytes, m.value);
    if (auto k = text_key(image, m.name); !k.empty()) points.emplace_back(at + 4, k);
    if (auto k = text_key(image, m.posname); !k.empty()) points.emplace_back(at + 12, k);
  }
  out = &image.add(std::move(name), bytes);
  out->named = named;
  for (auto& [at, key] : points) out->point(at, key);
  return bytes;
}

struct Functions {
  std::uint32_t get_qrs = 0, constructor = 0;
};

// One town routine: its prologue, the QRS name into $a0 in the call's delay slot, the model
// info into $a1, the constructor call, the loop's count compare, and the epilogue.
void town_code(std::vector<std::uint32_t>& code, const Functions& f, std::uint32_t name, std::uint32_t info,
               std::uint32_t count) {
  code.push_back(addiu(kSp, kSp, -48));
  code.push_back(sw(kRa, 32, kSp));
  code.push_back(lui(kA0, hi(name)));
  // text_of records this call as the routine's start plus 12, so exactly three instructions must
  // stand before it.
  code.push_back(jal(f.get_qrs));
  code.push_back(addiu(kA0, kA0, lo(name)));
  load_address(code, kA1, info);
  code.push_back(addu(kA0, kV0, kZero));
  code.push_back(jal(f.constructor));
  code.push_back(nop());
  code.push_back(addiu(kS0, kS0, 1));
  // The model count stands only in this immediate, a signed 16-bit field, so it must stay below
  // 32768; a town of two models encodes 2.
  code.push_back(sltiu(kV0, kS0, static_cast<std::int32_t>(count)));
  code.push_back(lw(kRa, 32, kSp));
  code.push_back(jr(kRa));
  code.push_back(addiu(kSp, kSp, 48));
}

// A constructor that looks each stream up in turn.
void constructor_code(std::vector<std::uint32_t>& code, const Functions& f, const std::vector<std::uint32_t>& names) {
  code.push_back(addiu(kSp, kSp, -32));
  for (std::uint32_t name : names) {
    code.push_back(lui(kA0, hi(name)));
    code.push_back(jal(f.get_qrs));
    code.push_back(addiu(kA0, kA0, lo(name)));
  }
  code.push_back(jr(kRa));
  code.push_back(addiu(kSp, kSp, 32));
}

struct Text {
  std::vector<std::uint32_t> words;
  std::vector<ImageSymbol> symbols;
  std::vector<std::uint32_t> calls, starts;
};

Text text_of(const StaticsGlobals& g, std::uint32_t text_start, const BuiltImage& data,
             const std::vector<std::string>& info_keys) {
  const auto known = [&](const std::string& key) {
    return data.addresses.contains(key) ? data.address(key) : 0u;
  };
  Text t;
  const auto at = [&] { return text_start + 4 * static_cast<std::uint32_t>(t.words.size()); };
  // Call this after the function's words are pushed, as the size runs up to the current end. A
  // name listed in missing loses only its symbol: its code stays, so later addresses do not move.
  const auto function = [&](std::string name, std::uint32_t start) {
    if (std::find(g.missing.begin(), g.missing.end(), name) == g.missing.end())
      t.symbols.push_back({std::move(name), start, at() - start, true});
  };
  Functions f;
  f.get_qrs = at();
  t.words.insert(t.words.end(), {jr(kRa), nop()});
  function(std::string(statics::kGetQrsAdrs), f.get_qrs);
  // The lookup stub before this is two words long, so the constructor is at text_start + 8.
  f.constructor = at();
  t.words.insert(t.words.end(), {jr(kRa), nop()});
  function(std::string(statics::kStaticModel), f.constructor);
  for (const auto& c : g.constructors) {
    const std::uint32_t start = at();
    std::vector<std::uint32_t> names;
    for (const std::string& s : c.streams) names.push_back(known("text:" + s));
    constructor_code(t.words, f, names);
    function(c.symbol, start);
  }
  for (std::size_t i = 0; i < g.towns.size(); ++i) {
    // Town routines get no symbol; their start and call addresses are recorded instead, in the
    // order of g.towns.
    t.starts.push_back(at());
    t.calls.push_back(at() + 12);
    town_code(t.words, f, known("text:" + g.towns[i].qrs_name), known(info_keys[i]),
              static_cast<std::uint32_t>(g.towns[i].models.size()));
  }
  return t;
}

}  // namespace

StaticsGlobals statics_fixture() {
  StaticsGlobals g;
  g.model_tables = {
      {"RT_MODELTABLE01",
       {{0, "rt_house", 0, "ignored", 11}, {1, std::nullopt, 1, "dropped", 12}, {2, "rt_well", 1, "pos_well", 13},
        {3, "rt_gate", 2, "pos_gate", 14}}},
      {"EA_MODELTABLE03", {{1, "ea_altar", 0, std::nullopt, 21}}},
      {"RT_MODELTABLE02", {{0, std::nullopt, 0, std::nullopt, 0}}},  // no kept row
  };
  g.object_tables = {
      {"RT_OBJTABLE01",
       {{0, "obj_lamp", "lamp.qrs", 1, "pos_lamp", 31}, {1, std::nullopt, std::nullopt, 0, std::nullopt, 32},
        {2, std::nullopt, "obj_box", 0, "unused", 33}, {3, "obj_tree", std::nullopt, 2, "pos_tree", 34}}},
  };
  g.towns = {{"town05", {{0, "rt_house", 0, std::nullopt, 51}, {1, "rt_tower", 0, std::nullopt, 52}}},
             {"town01", {{0, "rt_other", 0, std::nullopt, 61}}}};
  // The first constructor streams town01 twice, giving two calls on one text, which the second
  // town's name shares. The last constructor has a stack frame but no lookup.
  g.constructors = {{"__ct__10ROOTTOWN01Fv", {"town01", "shared01", "town01"}},
                    {"__ct__11EVENTAREA03Fv", {"event03"}},
                    {"__ct__7ROOTTOWFv", {"nottown"}},
                    {"__ct__11ROOTTOWN_XXFv", {}}};
  return g;
}

StaticsImage statics_overlay(const StaticsGlobals& g, std::uint32_t base) {
  // The text's size does not depend on where the data lies, so a first pass measures it.
  const auto data_of = [&](std::uint32_t data_base, std::vector<std::string>& info_keys) {
    GlobalsImage image(data_base);
    GlobalsImage::Global* table = nullptr;
    for (const auto& [name, rows] : g.model_tables) model_bytes(image, rows, table, name, true);
    for (std::size_t i = 0; i < g.towns.size(); ++i) {
      info_keys.push_back(fmt::format("town info {}", i));
      model_bytes(image, g.towns[i].models, table, info_keys.back(), false);
    }
    for (const auto& [name, rows] : g.object_tables) {
      std::vector<std::pair<std::uint32_t, std::string>> points;
      Bytes bytes;
      // Object rows are 24 bytes with pointers at 4, 8 and 16. The third row starts at 48, so its
      // obj_box pointer is at 56.
      for (const StaticsObject& o : rows) {
        const auto at = static_cast<std::uint32_t>(bytes.size());
        for (std::uint32_t w : {o.pass, 0u, 0u, o.postype, 0u, o.value}) le::put32(bytes, w);
        for (auto [offset, text] : {std::pair{4u, &o.first}, std::pair{8u, &o.second}, std::pair{16u, &o.posname}})
          if (auto k = text_key(image, *text); !k.empty()) points.emplace_back(at + offset, k);
      }
      GlobalsImage::Global& t = image.add(name, bytes);
      for (auto& [at, key] : points) t.point(at, key);
    }
    // The routines load the addresses of these names, and text_of would encode 0 for one that was
    // not added.
    for (const auto& town : g.towns) text_key(image, town.qrs_name);
    for (const auto& c : g.constructors)
      for (const std::string& s : c.streams) text_key(image, s);
    return image.build();
  };
  const std::uint32_t text_start = base + static_cast<std::uint32_t>(overlay_header::kSize);
  std::vector<std::string> keys;
  // Only the word count of this pass is used. It holds as long as load_address emits as many words
  // for these low addresses as for the final ones.
  const BuiltImage sizing = data_of(0, keys);
  const auto text_size = static_cast<std::uint32_t>(4 * text_of(g, text_start, sizing, keys).words.size());
  // data_of appends its keys, so without this they would be doubled and town_infos twice as long.
  keys.clear();
  StaticsImage out;
  out.base = base;
  out.globals = data_of(text_start + text_size, keys);
  Text text = text_of(g, text_start, out.globals, keys);
  out.text = Bytes(text.words.size() * 4);
  for (std::size_t i = 0; i < text.words.size(); ++i) le::store32(out.text.data() + 4 * i, text.words[i]);
  out.data = out.globals.bytes;
  out.symbols = std::move(text.symbols);
  out.symbols.insert(out.symbols.end(), out.globals.symbols.begin(), out.globals.symbols.end());
  out.town_calls = std::move(text.calls);
  out.town_starts = std::move(text.starts);
  for (const std::string& k : keys) out.town_infos.push_back(out.globals.address(k));
  return out;
}

StaticsProgram statics_program(const StaticsImage& image, bool demo_over_towns) {
  constexpr std::uint32_t kCode = 0x00100000;
  StaticsProgram out;
  out.overlay = overlay_bytes("gcmn.prg", image.base, image.text, image.data, 0x40);
  ElfBuilder elf;
  const auto main = elf.add_section("main", kCode, words({mips::jr(mips::kRa), mips::nop()}));
  // This section holds zeros; the overlay's real bytes are returned in out.overlay.
  const auto gcmn = elf.add_section("gcmn.prg", image.base, Bytes(out.overlay.size() + 0x40, 0), elf::kShfAlloc | elf::kShfWrite);
  elf.add_segment({main});
  elf.add_segment({gcmn});
  if (demo_over_towns) {
    // This section takes the same addresses as gcmn.prg, and its function spans a range as long as
    // the towns' text, so an address alone does not tell which section is meant. It is put in no
    // segment.
    const auto demo = elf.add_section("demo.prg", image.base, Bytes(out.overlay.size() + 0x40, 0),
                                      elf::kShfAlloc | elf::kShfWrite);
    elf.add_symbol("DemoOverTheTowns", image.base + 0x40, static_cast<std::uint32_t>(image.text.size()), demo,
                   elf::kSttFunc);
  }
  elf.set_entry(kCode);
  elf.add_symbol("entry", kCode, 8, main, elf::kSttFunc);
  for (const ImageSymbol& s : image.symbols)
    elf.add_symbol(s.name, s.address, s.size, gcmn, s.function ? elf::kSttFunc : elf::kSttObject);
  out.executable = elf.build();
  return out;
}

// rt01b.qrs repeats three objects of rt01.qrs in another order, so one name can be found in
// several members. town05 has no extension and yet holds a QRS.
std::vector<StaticsMember> statics_members() {
  return {
      {"rt01.qrs", std::vector<std::string>{"rt_house", "rt_well", "rt_gate", "TEX_wall"}},
      {"not_a_qrs.bin", std::nullopt},
      {"ea.alt.v2.qrs", std::vector<std::string>{"ea_altar"}},
      {"objects.qrs", std::vector<std::string>{"obj_lamp", "lamp.qrs", "obj_box", "obj_tree"}},
      {"rt01b.qrs", std::vector<std::string>{"rt_gate", "rt_house", "rt_well"}},
      {"town05", std::vector<std::string>{"rt_house", "rt_tower"}},
  };
}

Bytes statics_archive(const std::vector<StaticsMember>& members) {
  ArchiveBuilder archive;
  for (const auto& [name, objects] : members) {
    // No list means a member of plain bytes, whereas an empty list would still build a QRS, one
    // without objects.
    if (!objects) {
      archive.add(name, "plain bytes, no QRS header here");
      continue;
    }
    QrsBuilder q(name);
    for (const std::string& o : *objects) q.object(o);
    archive.add(name, q.build());
  }
  return archive.build();
}

}  // namespace tovel::test
