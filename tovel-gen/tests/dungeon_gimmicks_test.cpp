// The gimmick check over SetAllGim routines built from lists of console strings, and the
// debug form its failure text is written in.
#include "tovel/gen/placement/dungeon_gimmicks.h"

#include <gtest/gtest.h>

#include "dungeon_blob.h"
#include "dungeon_fixture.h"
#include "mips_encoder.h"
#include "tovel/data/bytes.h"
#include "tovel/gen/placement/debug_form.h"

namespace tovel {
namespace {

using namespace test::mips;

// Checks that the object searches found in a SetAllGim routine are exactly the list the generator
// knows, in the same order. A test edits a copy of these strings, set_all_gim_program() turns them
// into a routine that loads their addresses into $a1, and dungeon::set_all_gim accepts it or
// reports both lists. The remaining tests cover the list as push_gimmicks writes it and the
// quoting of names that debug_text supplies.
const std::vector<std::string> kConsole = {"OBJ_0ppi*", "OBJ_0ppm*", "OBJ_0ppg", "OBJ_o_fountain_l0_",
                                           "OBJ_0ps0*", "OBJ_0ps1*", "OBJ_0ps2*", "OBJ_0ps3*"};

// SetAllGim loading each string's address into $a1 before a call.
Program set_all_gim_program(const std::vector<std::string>& strings) {
  constexpr std::uint32_t kCode = test::FloorFixture::kCode, kData = test::FloorFixture::kData;
  std::vector<std::uint8_t> data;
  std::vector<std::uint32_t> code;
  for (const std::string& s : strings) {
    // Taken before the string is appended, so it is the address of the string's first byte. The
    // padding below keeps these addresses word-aligned: `OBJ_0ppi*` with its zero byte is 10
    // bytes, padded to 12.
    const std::uint32_t at = kData + static_cast<std::uint32_t>(data.size());
    data.insert(data.end(), s.begin(), s.end());
    data.push_back(0);
    while (data.size() % 4) data.push_back(0);
    code.insert(code.end(), {lui(kA1, hi(at)), addiu(kA1, kA1, lo(at)), jal(kCode), nop()});
  }
  // A name is read as 64 bytes, so the strings are not the segment's last bytes.
  data.resize(data.size() + 64, 0);
  // An address no segment holds reads as the empty text and is passed over.
  code.insert(code.end(), {lui(kA1, 0x0900), addiu(kA1, kA1, 0x10), jr(kRa), nop()});
  auto p = Program::load(test::routine_executable("SetAllGim__7DUNGEONFi", code, std::move(data)));
  if (!p) ADD_FAILURE() << p.error();
  return std::move(*p);
}

// The form a search takes in the message: the trailing star is dropped and becomes the flag, so
// `OBJ_0ppi*` reads ("OBJ_0ppi", true) and `OBJ_0ppg` reads ("OBJ_0ppg", false).
const std::string kKnown =
    R"([("OBJ_0ppi", true), ("OBJ_0ppm", true), ("OBJ_0ppg", false), ("OBJ_o_fountain_l0_", false), )"
    R"(("OBJ_0ps0", true), ("OBJ_0ps1", true), ("OBJ_0ps2", true), ("OBJ_0ps3", true)])";

TEST(DungeonGimmicks, SearchesMustBeTheGeneratorsList) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::string>&)> change;
    std::string searches;  // empty: passes
  };
  // Strings that do not begin with `OBJ_` are passed over wherever they stand, while a changed
  // flag, a changed order, an extra search or an empty list is refused. The ninth search carries
  // quotes and a tab so that the message has to escape them.
  const std::vector<Case> cases = {
      {"as the console has them", [](auto&) {}, ""},
      {"all trailing stars go", [](auto& s) { s[0] = "OBJ_0ppi**"; }, ""},
      {"a texture name between them", [](auto& s) { s.insert(s.begin() + 3, "tex_wall"); }, ""},
      {"short or other strings", [](auto& s) { s.insert(s.begin() + 1, "OBJ"); s.push_back("OBJX_0"); }, ""},
      {"a whole name as a prefix", [](auto& s) { s[2] = "OBJ_0ppg*"; },
       R"([("OBJ_0ppi", true), ("OBJ_0ppm", true), ("OBJ_0ppg", true), ("OBJ_o_fountain_l0_", false), )"
       R"(("OBJ_0ps0", true), ("OBJ_0ps1", true), ("OBJ_0ps2", true), ("OBJ_0ps3", true)])"},
      {"a swapped pair", [](auto& s) { std::swap(s[4], s[5]); },
       R"([("OBJ_0ppi", true), ("OBJ_0ppm", true), ("OBJ_0ppg", false), ("OBJ_o_fountain_l0_", false), )"
       R"(("OBJ_0ps1", true), ("OBJ_0ps0", true), ("OBJ_0ps2", true), ("OBJ_0ps3", true)])"},
      {"a ninth search", [](auto& s) { s.insert(s.begin(), "OBJ_\"x\"\t"); },
       R"([("OBJ_\"x\"\t", false), ("OBJ_0ppi", true), ("OBJ_0ppm", true), ("OBJ_0ppg", false), )"
       R"(("OBJ_o_fountain_l0_", false), ("OBJ_0ps0", true), ("OBJ_0ps1", true), ("OBJ_0ps2", true), )"
       R"(("OBJ_0ps3", true)])"},
      {"none", [](auto& s) { s.clear(); }, "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, since change edits it in place.
    auto strings = kConsole;
    c.change(strings);
    auto checked = dungeon::set_all_gim(set_all_gim_program(strings));
    if (c.searches.empty()) {
      EXPECT_TRUE(checked) << checked.error();
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), "SetAllGim searches " + c.searches + ", the generator knows " + kKnown);
    }
  }
}

TEST(DungeonGimmicks, WritesTheListTheStoreExpects) {
  placement::Blob blob;
  dungeon::push_gimmicks(blob);
  placement::Blob expected;
  // An entry is the name, one byte for the prefix flag and one for the kind, with no count in
  // front of the list.
  for (const auto& g : test::kGeneratorGimmicks) {
    placement::push_bytes(expected, g.name);
    le::put8(expected, g.prefix ? 1 : 0);
    le::put8(expected, static_cast<std::uint8_t>(g.kind));
  }
  EXPECT_EQ(blob, expected);
}

TEST(DebugForm, QuotesAndEscapes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", R"("")"}, {"OBJ_a", R"("OBJ_a")"}, {"a\"b\\c", R"("a\"b\\c")"},
      {std::string("\0\t\r\n", 4), R"("\0\t\r\n")"}, {"\x01\x7f", R"("\u{1}\u{7f}")"}, {"\xc3\xa9", "\"\xc3\xa9\""}};
  for (const auto& [text, form] : cases) EXPECT_EQ(placement::debug_text(text), form);
}

}  // namespace
}  // namespace tovel
