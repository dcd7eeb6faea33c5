// The field UI group's code readers on small routines built in code: the gate's refusal,
// the epitaph branches, the Moggle Flute's help, the breeder's rows, the gift weigher and
// the voice groups. Readers that take DWARF rows run on threads of their own.
#include <gtest/gtest.h>

#include <thread>

#include "dwarf_builder.h"
#include "elf_builder.h"
#include "fieldui_disc.h"
#include "fresh_thread.h"
#include "mips_encoder.h"
#include "tovel/data/bytes.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/fieldui.h"
#include "tovel/gen/seams.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace m = test::mips;

// One stretch of memory from `base` with function symbols, loaded as a program.
struct FieldUiImage {
  // Address of mem[0]. Everything in the image is placed by its full address, and words() and
  // texts() subtract this to find the byte.
  std::uint32_t base;
  Bytes mem;
  // Name, then start address and size in bytes. handle() turns each entry into a function symbol.
  std::vector<std::pair<std::string, std::pair<std::uint32_t, std::uint32_t>>> functions;
  std::optional<std::uint32_t> gp;
  // The first free address for data. texts() moves it on by itself; a test that places a table or
  // record here by hand has to add its size before placing anything else.
  std::uint32_t next;

  // Data starts halfway up, so that code written lower down stays apart from it. With base
  // 0x0055d000 and size 0x4000 the first free address is 0x0055f000, above both kWarp and kOpen.
  FieldUiImage(std::uint32_t b, std::uint32_t size) : base(b), mem(size, 0), next(b + size / 2) {}
  // No range is checked here: `at` must not be below `base`, and the whole of `w` must fit in
  // `mem`.
  void words(std::uint32_t at, const test::Words& w) {
    for (std::size_t i = 0; i < w.size(); ++i) le::store32(&mem[at - base + 4 * i], w[i]);
  }
  void function(std::string name, std::uint32_t at, const test::Words& w) {
    words(at, w);
    functions.push_back({std::move(name), {at, static_cast<std::uint32_t>(4 * w.size())}});
  }
  // Texts one after another at a fresh address, which comes back.
  std::uint32_t texts(std::vector<std::string> t) {
    const std::uint32_t at = next;
    for (const std::string& s : t) {
      std::copy(s.begin(), s.end(), mem.begin() + (next - base));
      // The one byte skipped after each text is still zero from the constructor and serves as its
      // terminator.
      next += static_cast<std::uint32_t>(s.size()) + 1;
    }
    // Only the end of the run is rounded up to a word, so the texts within it stay packed. A run
    // of just "Coryl" at 0x0055f018 takes six bytes, and the next one starts at 0x0055f020 instead
    // of 0x0055f01e.
    next = (next + 3) & ~3u;
    return at;
  }
  // Builds and loads an ELF from the image as it stands at the call, so words, texts, functions
  // and `gp` must be in place first. Pass std::nullopt for code that belongs to no module.
  ProgramHandle handle(std::optional<std::string> module = "gcmn") const {
    test::ElfBuilder elf;
    auto sec = elf.add_section("main", base, mem);
    elf.add_segment({sec});
    for (const auto& [name, f] : functions) elf.add_symbol(name, f.first, f.second, sec, elf::kSttFunc);
    if (gp) elf.set_gp(*gp);
    auto p = Program::load(elf.build());
    if (!p) ADD_FAILURE() << p.error();
    return ProgramHandle{std::make_shared<const Program>(std::move(*p)), std::move(module), 0};
  }
};

// The message records' DWARF row on this thread.
void install_fieldui_types() {
  // The model is installed for the calling thread, so this has to run inside on_fresh_thread,
  // before the reader does.
  test::DwarfBuilder d;
  auto cu = d.add(d.root(), dwarf::tag::kCompileUnit).name("fieldui.cpp").id;
  test::add_fieldui_types(d, cu);
  auto model = dtype::TypeModel::parse(d.build());
  ASSERT_TRUE(model) << model.error();
  dtype::install(std::make_shared<const dtype::TypeModel>(std::move(*model)));
}

using test::on_fresh_thread;

// `v` must be a list whose items all hold bytes; a NULL text among them has no place here.
std::vector<std::string> texts_of(const Value& v) {
  std::vector<std::string> out;
  for (const Value& t : v.as_list()) out.emplace_back(t.as_bytes().begin(), t.as_bytes().end());
  return out;
}

constexpr std::uint32_t kWarp = 0x0055df10, kOpen = 0x0055e000;

// Each failing case spoils one part of a routine that otherwise reads, and the reader must name
// that part. A routine that tests no flag is no failure: it reads as none.
TEST(ReadersFieldUi, GateRefusalBuiltBeforeOpeningTheMessage) {
  on_fresh_thread([] {
    install_fieldui_types();
    struct Case {
      const char* name;
      test::GateWarp warp;
      bool open_symbol;
      std::string error;  // empty: reads
    } cases[] = {
        {"Saltwhirl's: no flag", {}, true, ""},
        {"the refusal", {.status = 7}, true, ""},
        {"no qrMessage::Open", {.status = 7}, false, "no qrMessage::Open"},
        {"no call", {.status = 7, .call = false}, true, "no call to qrMessage::Open"},
        {"the record in $a2", {.status = 7, .record_in_a1 = false}, true, "the refusal's record is not built into $a1"},
        {"no loop bound", {.status = 7, .bound = false}, true, "0x0055df10: the refusal's table or count not found"},
    };
    // Taken by copy because the addresses below are filled into its warp.
    for (Case c : cases) {
      SCOPED_TRACE(c.name);
      FieldUiImage img(0x0055d000, 0x4000);
      // The three item numbers take 12 bytes at the first free address. `next` is moved past them
      // by hand, and again past the record, before any text is placed.
      const std::uint32_t table = img.next;
      img.words(table, {31, 32, 40});
      img.next += 12;
      const std::uint32_t record = img.next;
      img.next += 12;
      // The record is three words: the message number, a pointer to the speaker's name and a
      // pointer to the packed lines. Its own 12 bytes are already set aside, so the texts made
      // here land behind it.
      img.words(record, {0x0103, img.texts({"Coryl"}), img.texts({"Not now.", "The bracelet", "is off."})});
      c.warp.table = table, c.warp.count = 3, c.warp.record = record, c.warp.open = kOpen;
      img.function("qrGateWarp", kWarp, test::gate_warp_code(c.warp));
      // The reader finds the message call through this symbol, so leaving it out must give an
      // error of its own even though the routine still makes the call.
      if (c.open_symbol) img.function("Open__9qrMessageFP11qrEvMsgDataPcii", kOpen, {m::jr(m::kRa), m::nop()});
      auto v = manifest::read_gate_refusal()(img.handle());
      if (!c.error.empty()) {
        ASSERT_FALSE(v);
        EXPECT_EQ(v.error(), c.error);
        continue;
      }
      ASSERT_TRUE(v) << v.error();
      if (!c.warp.status) {
        EXPECT_TRUE(v->is_none());
        continue;
      }
      // The row holds the event status, the items that are let off the refusal or cause it as
      // listed in the table, and the message as number, name and lines.
      const auto& r = v->as_list();
      EXPECT_EQ(r[0], Value::integer(7));
      EXPECT_EQ(r[1], Value::list({Value::integer(31), Value::integer(32), Value::integer(40)}));
      const auto& msg = r[2].as_list();
      EXPECT_EQ(msg[0], Value::integer(0x0103));
      EXPECT_EQ(msg[1], Value::text("Coryl"));
      EXPECT_EQ(texts_of(msg[2]), (std::vector<std::string>{"Not now.", "The bracelet", "is off."}));
      Bytes out;
      // An optional pointer is written as a presence byte and then its target, so a refusal that
      // was found starts with 1.
      ASSERT_TRUE(layout::encode(Layout::opt_ptr(manifest::gate_refusal_row()), *v, out));
      EXPECT_EQ(out[0], 1);
    }
    // No function there at all.
    FieldUiImage bare(0x0055d000, 0x4000);
    auto none = manifest::read_gate_refusal()(bare.handle());
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "no function starts at 0x0055df10");
  });
}

TEST(ReadersFieldUi, StatusWindowIsTheSavesEightyEventStatusBytes) {
  on_fresh_thread([] {
    install_fieldui_types();
    // A byte load just outside the window is no flag test; the first and last inside are.
    for (auto [status, refuses] : {std::pair{-1, false}, {0, true}, {79, true}, {80, false}}) {
      SCOPED_TRACE(status);
      FieldUiImage img(0x0055d000, 0x4000);
      // Table and record share one zeroed address. That is enough here, since nothing but the
      // status is compared.
      test::Words w = test::gate_warp_code({.status = 0, .table = img.next, .count = 1, .record = img.next, .open = kOpen});
      // Word 2 is the flag's byte load in the routine the helper makes. Replacing it moves the
      // tested byte and leaves all else alone; if the helper's word order changes, this index must
      // follow.
      w[2] = m::lb(m::kV0, manifest::kEventStatusFirst + status, m::kS0);
      img.function("qrGateWarp", kWarp, w);
      img.function("Open__9qrMessageFP11qrEvMsgDataPcii", kOpen, {m::jr(m::kRa), m::nop()});
      auto v = manifest::read_gate_refusal()(img.handle());
      ASSERT_TRUE(v) << v.error();
      EXPECT_EQ(!v->is_none(), refuses);
      if (refuses) { EXPECT_EQ(v->as_list()[0], Value::integer(status)); }
    }
  });
}

TEST(ReadersFieldUi, EpitaphBranchOfItsItem) {
  constexpr std::uint32_t kChooser = 0x0057aa80;
  FieldUiImage img(0x0057a000, 0x4000);
  // Three page pointers, each leading to three texts packed one after another.
  const Layout pages = Layout::rows_fixed(Layout::ptr(form::PackedTexts{3}), 3);
  const std::uint32_t table = img.next;
  // Room for the three page pointers, kept free before the pages' texts are placed behind them.
  img.next += 12;
  for (std::uint32_t p = 0; p < 3; ++p)
    img.words(table + 4 * p, {img.texts({"page " + std::to_string(p), "b", "c"})});
  // Item 287 comes first with a table address of its own, so a reader that took the first table it
  // met would fail for 288. Item 289 has a branch but no table, and 290 has no branch.
  img.function("qrEpitaph", kChooser, test::epitaph_code({{287, 0x0057b000}, {288, table}, {289, 0}}));
  struct Case {
    std::uint32_t item;
    std::string error;
  } cases[] = {{288, ""}, {289, "item 289's branch builds no table"}, {290, "0x0057aa80 tests no item 290"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    auto v = manifest::read_epitaph_branch(pages, c.item)(img.handle());
    if (!c.error.empty()) {
      ASSERT_FALSE(v);
      EXPECT_EQ(v.error(), c.error);
      continue;
    }
    ASSERT_TRUE(v) << v.error();
    ASSERT_EQ(v->as_list().size(), 3u);
    EXPECT_EQ(texts_of(v->as_list()[2]), (std::vector<std::string>{"page 2", "b", "c"}));
  }
}

TEST(ReadersFieldUi, MoggleSelectThroughGp) {
  // The routine reaches its data by an offset from $gp: the word after the warning is 0x00377e80,
  // which is 0x180 below kGp.
  constexpr std::uint32_t kWarn = 0x00377e7c, kFlute = 0x0052f980, kGp = 0x00378000;
  struct Case {
    const char* name;
    bool gp;
    std::optional<std::uint32_t> load;
    std::string error;
  } cases[] = {{"the load of the word after the warning", true, kWarn + 4, ""},
               {"a load of another word", true, kWarn + 8, ""},
               {"no load", true, std::nullopt, ""},
               {"no $gp", false, kWarn + 4, "no $gp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldUiImage img(0x00370000, 0x1c0000);
    img.next = 0x00380000;
    // The pointer is there in every case, so it is the routine's load alone that decides whether
    // the texts are read.
    img.words(kWarn + 4, {img.texts({"Which Moggle?", "Pick one."})});
    img.function("qrMoggleFlute", kFlute, test::moggle_flute_code(c.load, kGp));
    if (c.gp) img.gp = kGp;
    auto v = manifest::read_moggle_select()(img.handle());
    if (!c.error.empty()) {
      ASSERT_FALSE(v);
      EXPECT_EQ(v.error(), c.error);
    } else if (c.load == kWarn + 4) {
      ASSERT_TRUE(v) << v.error();
      EXPECT_EQ(texts_of(*v), (std::vector<std::string>{"Which Moggle?", "Pick one."}));
    } else {
      // A routine that never loads that word simply has no such help: the reader gives none and no
      // error.
      ASSERT_TRUE(v) << v.error();
      EXPECT_TRUE(v->is_none());
    }
  }
}

TEST(ReadersFieldUi, BreederRowsOnSaltwhirl) {
  FieldUiImage img(0x00377000, 0x2000);
  // A single pointer to five packed texts. The reader keeps the first three, so the last two show
  // that it does not run on.
  img.words(0x00377e24, {img.texts({"Feed", "Train", "Quit", "Flag Race", "Rankings"})});
  auto v = manifest::read_breeder_rows()(img.handle());
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(texts_of(*v), (std::vector<std::string>{"Feed", "Train", "Quit"}));
}

TEST(ReadersFieldUi, OneGiftWeigher) {
  const test::Words weigher = test::gift_weigher_code(0x0035f850, 0x0035f600, 0x0035f620);
  struct Case {
    const char* name;
    std::size_t copies;
    std::string error;
  } cases[] = {{"one", 1, ""}, {"none", 0, "0 places weigh a gift, want one"},
               {"two", 2, "2 places weigh a gift, want one"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Words code(64, 0);
    // The 500 zero words behind each copy are more than the 399 within which match_gift_weigher
    // accepts the $fp step, so one copy cannot borrow the step of the next.
    for (std::size_t k = 0; k < c.copies; ++k) code.insert(code.end(), weigher.begin(), weigher.end()), code.resize(code.size() + 500);
    auto found = manifest::find_gift_weigher(code);
    if (!c.error.empty()) {
      ASSERT_FALSE(found);
      EXPECT_EQ(found.error(), c.error);
      continue;
    }
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, (manifest::GiftTables{0x0035f850, 0x0035f600, 0x0035f620}));
  }
}

TEST(ReadersFieldUi, VoiceGroupsFromTheJumpTable) {
  constexpr std::uint32_t kCheck = 0x0017fff0, kTable = 0x00180400, kCases = 0x00180800;
  // The count comes from the bound in the code. All 17 table entries are filled both times, so 16
  // is refused for the bound and not for a missing entry.
  for (std::uint32_t cases : {17u, 16u}) {
    SCOPED_TRACE(cases);
    FieldUiImage img(0x0017f000, 0x2000);
    img.function("qrCheckVoiceGrp__Fi", kCheck, test::voice_group_code(cases, kTable));
    // Case k loads k - 1 into $v0, but case 5 loads into $v1 and case 9 returns at once.
    for (std::uint32_t k = 0; k < 17; ++k) {
      // Each case is two words, hence the stride of 8 bytes: the load, then the return.
      const std::uint32_t first = k == 5 ? m::addiu(m::kV1, m::kZero, 4) : k == 9 ? m::jr(m::kRa)
                                                                        : m::addiu(m::kV0, m::kZero, static_cast<std::int32_t>(k) - 1);
      img.words(kCases + 8 * k, {first, m::jr(m::kRa)});
      img.words(kTable + 4 * k, {kCases + 8 * k});
    }
    // This routine is read from a program that is no module, unlike the handles of the other
    // tests.
    auto v = manifest::read_voice_groups()(img.handle(std::nullopt));
    if (cases == 16) {
      ASSERT_FALSE(v);
      EXPECT_EQ(v.error(), "qrCheckVoiceGrp at 0x0017fff0 has 16 cases");
      continue;
    }
    ASSERT_TRUE(v) << v.error();
    ASSERT_EQ(v->as_list().size(), 17u);
    EXPECT_EQ(v->as_list()[0], Value::integer(-1));
    EXPECT_EQ(v->as_list()[4], Value::integer(3));
    // Case 5 would give 4 if its load into $v1 counted. With nothing put into $v0 the group is -1,
    // as for case 9; case 0 also gives -1, but there the code loads it.
    EXPECT_EQ(v->as_list()[5], Value::integer(-1));
    EXPECT_EQ(v->as_list()[9], Value::integer(-1));
    EXPECT_EQ(v->as_list()[16], Value::integer(15));
  }
}

TEST(ReadersFieldUi, FlagRaceGettersThroughTheirSeam) {
  // There is no program behind this handle, so the addresses can come from nowhere but the seam.
  // Volume 1 is the one the message calls GLE.
  const ProgramHandle h{nullptr, "gcmn", 1};
  seam::install(std::string(manifest::kRaceGetterSeam), nullptr);
  auto missing = manifest::find_race_getters(h);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "GLE: the Flag Race getter scan is not ported yet");
  // An empty error text marks the answer that must be accepted; `*error` below tests for its first
  // character.
  for (auto [answer, error] : {std::pair{seam::Answer{0x006d8610, 0x006d8670}, ""},
                               {seam::Answer{0x006d8610}, "1 Flag Race getters, want two"},
                               {seam::Answer{1, 2, 3}, "3 Flag Race getters, want two"}}) {
    seam::install(std::string(manifest::kRaceGetterSeam), [answer](std::uint8_t) { return answer; });
    auto found = manifest::find_race_getters(h);
    if (*error) {
      ASSERT_FALSE(found);
      EXPECT_EQ(found.error(), error);
    } else {
      ASSERT_TRUE(found) << found.error();
      EXPECT_EQ(found->ranks, 0x006d8610u);
      EXPECT_EQ(found->moggles, 0x006d8670u);
    }
  }
  // An installed answer stays until it is replaced, so the seam is emptied again for whatever test
  // runs next.
  seam::install(std::string(manifest::kRaceGetterSeam), nullptr);
}

}  // namespace
}  // namespace tovel
