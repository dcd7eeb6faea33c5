// Random code as a gcmn overlay's text beside GetQRSAdrs, the static-model constructor and
// town and event-area constructors that cover parts of it, with a few names in its data:
// the town decoder and the class scan follow whatever the code builds and must answer or
// fail, never crash or hang. The input's first bytes also lay out the symbols of two
// programs for the sound table's row count and play-type reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "elf_builder.h"
#include "mips_encoder.h"
#include "tovel/data/bytes.h"
#include "tovel/data/overlay.h"
#include "tovel/gen/placement/sound.h"
#include "tovel/gen/placement/statics.h"

namespace {

using namespace tovel;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kMain = 0x00100000, kOverlay = 0x00378000, kData = 0x00300000;
constexpr std::size_t kLayoutBytes = 48;  // eight symbols of six bytes for the row counts

std::uint32_t u32_at(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

Program gcmn_program(const std::uint8_t* code, std::size_t size) {
  // Text: GetQRSAdrs and the constructor as stubs, then the input's words.
  std::vector<std::uint32_t> words = {test::mips::jr(test::mips::kRa), test::mips::nop(), test::mips::jr(test::mips::kRa),
                                      test::mips::nop()};
  for (std::size_t i = 0; i + 4 <= size && words.size() < 4096; i += 4) words.push_back(u32_at(code + i));
  Bytes text;
  for (std::uint32_t w : words) le::put32(text, w);
  const std::uint32_t text_start = kOverlay + 64;
  const std::uint32_t data_start = text_start + static_cast<std::uint32_t>(text.size());
  // Data: names a0 may point at, where the input's lui/addiu pairs can reach them.
  Bytes data;
  for (const char* name : {"town01", "town7", "townAB", "stream", "town99"}) {
    data.insert(data.end(), name, name + std::char_traits<char>::length(name) + 1);
    while (data.size() % 4) data.push_back(0);
  }
  data.resize(data.size() + 256, 0);
  auto overlay = OverlayModule::parse(test::overlay_bytes("gcmn.prg", kOverlay, text, data, 0x40));
  if (!overlay) std::abort();

  test::ElfBuilder elf;
  const auto main = elf.add_section("main", kMain, test::words({test::mips::jr(test::mips::kRa), test::mips::nop()}));
  const auto gcmn = elf.add_section("gcmn.prg", kOverlay, Bytes(64 + text.size() + data.size() + 0x40, 0),
                                    elf::kShfAlloc | elf::kShfWrite);
  elf.add_segment({main});
  elf.add_segment({gcmn});
  elf.set_entry(kMain);
  elf.add_symbol(std::string(statics::kGetQrsAdrs), text_start, 8, gcmn, elf::kSttFunc);
  elf.add_symbol(std::string(statics::kStaticModel), text_start + 8, 8, gcmn, elf::kSttFunc);
  // Constructors over a third and a sixth of the input's code; the rest is unnamed.
  const auto n = static_cast<std::uint32_t>(words.size() - 4);
  elf.add_symbol("__ct__8ROOTTOWNFv", text_start + 16, 4 * (n / 3), gcmn, elf::kSttFunc);
  elf.add_symbol("__ct__9EVENTAREAFv", text_start + 16 + 4 * (n / 3), 4 * (n / 6), gcmn, elf::kSttFunc);
  elf.add_symbol("RT_MODELTABLE01", data_start, 40, gcmn, elf::kSttObject);
  auto program = Program::load(elf.build());
  if (!program) std::abort();
  return program->with_overlay("gcmn", std::move(*overlay));
}

// Eight symbols from the layout bytes: a name of four, an offset and a size into 64 KiB.
Program layout_program(const std::uint8_t* layout) {
  static const char* kNames[] = {"table", "next", "other", "last"};
  test::ElfBuilder elf;
  const auto main = elf.add_section("main", kMain, test::words({test::mips::jr(test::mips::kRa), test::mips::nop()}));
  const auto data = elf.add_section(".data", kData, Bytes(0x10000, 0x5A), elf::kShfAlloc | elf::kShfWrite);
  elf.add_segment({main});
  elf.add_segment({data});
  elf.set_entry(kMain);
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint8_t* s = layout + 6 * i;
    const std::uint32_t offset = (s[1] | s[2] << 8) & 0xFFFC;
    const std::uint32_t size = s[3] | s[4] << 8;
    elf.add_symbol(kNames[s[0] % 4], kData + offset, size, data, elf::kSttObject);
  }
  auto program = Program::load(elf.build());
  if (!program) std::abort();
  return std::move(*program);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 2 * kLayoutBytes) {
    const Program own = layout_program(data);
    const Program reference = layout_program(data + kLayoutBytes);
    const std::uint32_t row = 1 + data[5] % 48;
    (void)sound::row_count(own, reference, "table", row);
    (void)sound::byte_rows(own, &reference, "table", data[11]);
    (void)sound::rows(own, &reference, "table", row);
  }
  const Program gcmn = gcmn_program(data, size);
  const auto towns = statics::town_tables(gcmn);
  if (!towns && towns.error().empty()) std::abort();
  const auto classes = statics::class_streams(gcmn);
  if (!classes && classes.error().empty()) std::abort();
  return 0;
}
