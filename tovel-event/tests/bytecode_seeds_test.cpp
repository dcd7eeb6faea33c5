// The bytecode fuzz targets' committed seeds: hand-built words, encoded events, small
// executables of event tables, SYSTEM.CNF lines and the machine's bytecode form, each
// checked to be the bytes made here and to read or fail as its name says.
// TOVEL_WRITE_SEEDS=1 writes them afresh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "event_lists.h"
#include "script_image.h"
#include "tovel/event/load.h"
#include "tovel/event/official/bytecode.h"
#include "vm_input.h"

namespace tovel::event {
namespace {

using Bytes = std::vector<std::uint8_t>;
// The target is both the directory under the corpus and the choice of check in the test. A name
// that starts with "error_" promises input that must fail.
struct Seed {
  std::string target, name;
  Bytes bytes;
};

Bytes word_bytes(std::span<const std::uint16_t> words) {
  Bytes out;
  for (const std::uint16_t w : words) out.insert(out.end(), {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)});
  return out;
}

std::vector<Seed> seeds() {
  std::vector<Seed> out;
  using Words = std::vector<std::uint16_t>;
  // The first 0 ends the start conditions. A block then needs one 0 to end its conditions and one
  // to end its instructions, and 0xFFFF ends the event. In "ok_setting", 0xFFFE opens setting 2,
  // whose one word is 5.
  const std::pair<const char*, Words> hand[] = {
      {"ok_empty", {0, 0xFFFF}},
      {"ok_one_block", {0, 0, 0, 0xFFFF}},
      {"ok_setting", {0, 0xFFFE, 2, 5, 0, 0, 0xFFFF}},
      {"error_lone_zero", {0}},
      {"error_setting_12", {0, 0xFFFE, 12}},
      {"error_condition_41", {41}},
      {"error_opcode_134", {0, 0, 134, 0, 0xFFFF}},
      {"error_short_camz_move", {0, 0, 41, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const auto& [name, words] : hand) out.push_back({"bytecode_fuzz", name, word_bytes(words)});
  // Code 2 must be the same here, in `encode_event` and in the test's `decode_event`, because the
  // opcode numbering changes with the volume code.
  const auto events = tovel::test::as_console_holds(2, event::test::generated_events(4));
  for (std::size_t i = 0; i < events.size(); ++i)
    out.push_back({"bytecode_fuzz", fmt::format("ok_generated_{}", i), word_bytes(tovel::test::encode_event(2, events[i]))});

  // Executables: the three table addresses, the volume code, then the file.
  auto official = [&](const char* name, std::span<const tovel::test::ImageEvent> list, std::uint8_t code) {
    const auto image = tovel::test::script_image(0x00500000, list);
    Bytes bytes;
    // Each address goes in low byte first, which makes 12 bytes. The volume code is therefore byte
    // 12 and the executable starts at byte 13, the two positions the test uses.
    for (const std::uint32_t a : {0x00200000u, 0x00200028u, 0x00200050u})
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(a >> (8 * k)));
    bytes.push_back(code);
    const auto elf = tovel::test::script_elf(image);
    bytes.insert(bytes.end(), elf.begin(), elf.end());
    out.push_back({"official_fuzz", name, bytes});
  };
  const auto small = tovel::test::as_console_holds(1, event::test::generated_events(3));
  std::vector<tovel::test::ImageEvent> list;
  for (const auto& e : small) list.push_back(tovel::test::image_event(1, e));
  official("ok_generated", list, 1);
  // Event 0 is sound, so the failure comes from event 51 alone: opcode 170 has no case under any
  // of the four volume codes.
  const tovel::test::ImageEvent bad[] = {{.number = 0, .words = {0, 0xFFFF}}, {.number = 51, .words = {0, 0, 170, 0, 0xFFFF}}};
  official("error_opcode_170", bad, 1);

  // The second seed has a BOOT line first and no spaces around the equals sign, and still has to
  // give a name. The key's case matters.
  const std::pair<const char*, const char*> cnf[] = {
      {"ok_plain", "BOOT2 = cdrom0:\\SLUS_901.01;1\r\nVER = 1.00\r\nVMODE = NTSC\r\n"},
      {"ok_second_line", "BOOT = cdrom0:\\X;1\nBOOT2=cdrom0:\\DIR\\SLUS_901.02;1\n"},
      {"error_lower_case", "boot2 = cdrom0:\\SLUS_901.01;1\n"},
      {"error_none", "VER = 1.00\n"},
  };
  for (const auto& [name, text] : cnf) out.push_back({"syscnf_fuzz", name, Bytes(text, text + std::string_view(text).size())});

  test::VmInput header;
  header.volume = 2;
  for (std::size_t i = 0; i < 2; ++i)
    out.push_back({"vm_fuzz", fmt::format("bytecode_generated_{}", i),
                   test::encode_vm_bytecode(header, 52, tovel::test::encode_event(2, events[i]))});
  return out;
}

TEST(BytecodeSeeds, AreTheBytesMadeHereAndReadAsNamed) {
  const std::filesystem::path root = TOVEL_SOURCE_ROOT "/tovel-event/fuzz/corpus";
  const auto all = seeds();
  // Any value of the variable turns writing on, even 0. Writing comes before the checks, so fresh
  // files are read back and tested in the same run.
  if (std::getenv("TOVEL_WRITE_SEEDS")) {
    for (const Seed& s : all) {
      std::filesystem::create_directories(root / s.target);
      // The stream is a temporary that closes at the end of the statement, so the bytes are on
      // file before the loop below opens it.
      std::ofstream(root / s.target / s.name, std::ios::binary)
          .write(reinterpret_cast<const char*>(s.bytes.data()), static_cast<std::streamsize>(s.bytes.size()));
    }
  }
  for (const Seed& s : all) {
    SCOPED_TRACE(s.target + "/" + s.name);
    std::ifstream in(root / s.target / s.name, std::ios::binary);
    ASSERT_TRUE(in) << "missing seed";
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, s.bytes);
    const bool ok = !s.name.starts_with("error_");
    if (s.target == "bytecode_fuzz") {
      // This undoes `word_bytes`: FE FF becomes 0xFFFE.
      std::vector<std::uint16_t> words(bytes.size() / 2);
      for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
      EXPECT_EQ(official::decode_event(2, words).has_value(), ok);
    } else if (s.target == "official_fuzz") {
      const auto elf = official::BootElf::parse(Bytes(bytes.begin() + 13, bytes.end()));
      // Seeds named as errors must still hold an executable that parses, since the failure they
      // promise is one of decoding the scripts.
      ASSERT_TRUE(elf);
      EXPECT_EQ(official::decode_scripts(*elf, tovel::test::image_tables(0x00200000, bytes[12])).has_value(), ok);
    } else if (s.target == "syscnf_fuzz") {
      EXPECT_EQ(boot_file_name(std::string(bytes.begin(), bytes.end())).has_value(), ok);
    } else {
      // The last branch takes whatever target is left and does not look at `ok`, so a new target
      // needs a branch of its own above it.
      ASSERT_TRUE(test::is_bytecode_input(bytes));
      EXPECT_EQ(test::decode_vm_bytecode(bytes).events.size(), 1u);
    }
  }
}

}  // namespace
}  // namespace tovel::event
