// The text file's Shift_JIS against a real decoder: every one- and two-byte sequence
// decoded by Node's TextDecoder('shift_jis') gives the characters ours gives, errors
// included, apart from the few places where that decoder's conversion tables leave the
// WHATWG standard, each listed below.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "iso_builder.h"
#include "tovel/data/sjis.h"
#include "tovel/event/text.h"

namespace tovel::event {
namespace {

// One line per sequence: its bytes in hex, then the code points in hex.
constexpr std::string_view kDecodeAll = R"(
const d = new TextDecoder('shift_jis');
const h = (x) => x.toString(16).padStart(2, '0');
const out = [];
const line = (bytes) => out.push(bytes.map(h).join('') + [...d.decode(new Uint8Array(bytes))]
    .map((c) => ' ' + c.codePointAt(0).toString(16)).join(''));
for (let a = 0; a < 256; a++) line([a]);
for (let a = 0; a < 256; a++) for (let t = 0; t < 256; t++) line([a, t]);
require('fs').writeFileSync(process.argv[2], out.join('\n') + '\n');
)";

std::string ours(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (const std::uint8_t b : bytes) out += fmt::format("{:02x}", b);
  for (const char32_t c : sjis::whatwg_decode(bytes)) out += fmt::format(" {:x}", static_cast<std::uint32_t>(c));
  return out;
}

// The peer's single bytes where it leaves the standard: it swaps three control codes and
// takes 0x80 for an error, where the standard decodes it as U+0080.
char32_t standard_of_peer(char32_t c) {
  switch (c) {
    case 0x1C: return 0x1A;
    case 0x7F: return 0x1C;
    case 0x1A: return 0x7F;
    default: return c;
  }
}

TEST(SjisPeer, DecodesEverySequenceAsNodeDoes) {
  TOVEL_NEED_TOOL("node");
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(TOVEL_TEST_TMP) / "sjis_peer";
  fs::create_directories(dir);
  std::ofstream(dir / "decode.js") << kDecodeAll;
  const std::string cmd = fmt::format("node {0}/decode.js {0}/node.txt", dir.string());
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir / "node.txt");

  std::size_t lines = 0, agreed = 0, listed = 0, error_splits = 0;
  std::vector<std::uint8_t> listed_singles;
  std::string peer;
  while (std::getline(in, peer)) {
    std::istringstream words(peer);
    std::string hex;
    words >> hex;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 2 <= hex.size(); i += 2)
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    std::u32string theirs;
    for (std::string cp; words >> cp;) theirs.push_back(static_cast<char32_t>(std::stoul(cp, nullptr, 16)));
    ++lines;
    const std::u32string mine = sjis::whatwg_decode(bytes);
    // What the printer asks: one character without an error, or not.
    const bool mine_one = mine.size() == 1 && mine[0] != 0xFFFD;
    const bool theirs_one = theirs.size() == 1 && theirs[0] != 0xFFFD;
    const bool mine_error = mine.find(U'\uFFFD') != std::u32string::npos;
    const bool theirs_error = theirs.find(U'\uFFFD') != std::u32string::npos;
    if (mine == theirs) {
      ++agreed;
      continue;
    }
    // The listed differences taken out on both sides.
    std::u32string standard = theirs, peer_view = mine;
    for (char32_t& c : standard) c = standard_of_peer(c);
    for (char32_t& c : peer_view) c = c == 0x80 ? 0xFFFD : c;
    if (standard == peer_view) {
      ++listed;
      if (bytes.size() == 1) listed_singles.push_back(bytes[0]);
      continue;
    }
    // Both see an error, but the peer takes the byte after an ill-followed lead byte with
    // it, where the standard reads an ASCII byte again on its own (and the other way round
    // for 0xFD to 0xFF): the characters around the error are the same.
    if (mine_error && theirs_error && !mine_one && !theirs_one) {
      ++error_splits;
      continue;
    }
    ADD_FAILURE() << "bytes " << hex << ": ours " << ours(bytes) << ", Node " << peer;
  }
  EXPECT_EQ(lines, 256u + 65536u);
  EXPECT_EQ(listed_singles, (std::vector<std::uint8_t>{0x1A, 0x1C, 0x7F, 0x80}));
  EXPECT_EQ(agreed + listed + error_splits, lines);
  std::printf("Node agrees on %zu sequences; %zu differ by the listed codes, %zu in how an error ends\n", agreed,
              listed, error_splits);
}

TEST(SjisPeer, PrintableCharactersAreTheDecodersCharacters) {
  // text::sjis_char is a character exactly where the decoder gives one printable
  // character that encodes back to the same bytes.
  std::size_t singles = 0, pairs = 0;
  for (unsigned a = 0; a < 256; ++a) {
    const std::uint8_t one[] = {static_cast<std::uint8_t>(a)};
    if (text::sjis_char(one)) ++singles;
    for (unsigned t = 0; t < 256; ++t) {
      const std::uint8_t two[] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(t)};
      const auto c = text::sjis_char(two);
      const std::u32string decoded = sjis::whatwg_decode(two);
      if (c) {
        ++pairs;
        ASSERT_EQ(decoded, std::u32string(1, *c));
        ASSERT_GE(*c, 0xA0u);
        ASSERT_EQ(sjis::whatwg_encode(*c), (a << 8) | t);
      }
    }
  }
  // The printable ASCII bytes, the 63 half-width kana, and every two-byte code that is
  // the encoder's own choice for its character.
  EXPECT_EQ(singles, 95u + 63u);
  std::size_t chosen = 0;
  for (const sjis::Pair& p : sjis::table()) chosen += p.code >= 0x100;
  EXPECT_EQ(pairs, chosen);

  struct Case {
    char32_t character;
    std::optional<std::uint16_t> code;
  } cases[] = {
      {U'A', 0x41},     {U'\x7F', 0x7F},  {0x80, 0x80},     {0xA5, 0x5C},     {0x203E, 0x7E},
      {0x2212, 0x817C}, {0xFF0D, 0x817C}, {0xFF61, 0xA1},   {0x4E9C, 0x889F}, {0x2170, 0xFA40},
      {0xE000, std::nullopt},             {0xE9, std::nullopt},               {0x1F600, std::nullopt},
      {0x81, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.character));
    EXPECT_EQ(sjis::whatwg_encode(c.character), c.code);
  }
}

}  // namespace
}  // namespace tovel::event
