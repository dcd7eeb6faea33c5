// The content pass's signature matcher and the layout pass's data similarity over a small
// fixed volume 1 (a table of words and a pointer to a text, the text, a plain global) and
// a stripped volume 2 whose main image is the fuzzer's bytes: no input may crash or hang
// them, a found global lies inside the image, and every share lies between 0 and 1.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "elf_builder.h"
#include "tovel/gen/syms_passes.h"
#include "tovel/gen/volume.h"

namespace {

using namespace tovel;

constexpr std::uint32_t kMain = 0x00100000, kOverlay = 0x00400000;
constexpr std::uint32_t kTable = kMain + 0x40, kText = kMain + 0x80, kPlain = kMain + 0xC0;

void put(std::vector<std::uint8_t>& b, std::uint32_t at, std::uint32_t w) {
  for (int k = 0; k < 4; ++k) b[at - kMain + k] = static_cast<std::uint8_t>(w >> (8 * k));
}

// Volume 1's five programs, or the stripped volume's over the bytes, into this thread's cache.
void insert(std::uint8_t volume, std::vector<std::uint8_t> image) {
  test::ElfBuilder elf;
  if (image.empty()) image.push_back(0);
  const auto main = elf.add_section("main", kMain, std::move(image));
  if (volume == 0) {
    const auto text = elf.add_symbol("Greeting", kText, 16, main, elf::kSttObject);
    elf.add_symbol("Table", kTable, 16, main, elf::kSttObject);
    elf.add_symbol("Plain", kPlain, 12, main, elf::kSttObject);
    elf.add_symbol("@7", kText, 16, main, elf::kSttObject);
    elf.add_relocation(main, kTable + 4, elf::kRMips32, text);
  } else {
    elf.strip();
  }
  elf.add_segment({main});
  auto program = Program::load(elf.build());
  if (!program) std::abort();
  volume::insert({std::make_shared<const Program>(*program), std::nullopt, volume});
  for (std::string_view m : volume::kModules) {
    auto overlay = OverlayModule::parse(
        test::overlay_bytes(fmt::format("{}.prg", m), kOverlay, std::vector<std::uint8_t>(16, 0),
                            std::vector<std::uint8_t>(16, 1), 0));
    if (!overlay) std::abort();
    volume::insert({std::make_shared<const Program>(program->with_overlay(std::string(m), std::move(*overlay))),
                    std::string(m), volume});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  std::vector<std::uint8_t> v1(0x100, 0);
  put(v1, kTable, 0x11111111), put(v1, kTable + 4, 0), put(v1, kTable + 8, 0x22222222);
  const std::string hello = "hello, world";
  for (std::size_t k = 0; k < hello.size(); ++k) v1[kText - kMain + k] = static_cast<std::uint8_t>(hello[k]);
  put(v1, kPlain, 0x33333333), put(v1, kPlain + 4, 0x44444444);
  insert(0, v1);
  insert(1, std::vector<std::uint8_t>(data, data + size));

  std::vector<syms::CarriedSymbol> list;
  if (size >= 4) list.push_back({"Carried", "main", "OBJECT", "data", kMain + (data[0] & 0xFC), 4});
  auto made = syms::content_pass(1, list);
  if (made) {
    for (const auto& m : *made)
      if (m.section == "main" && (m.va < kMain || m.va - kMain >= std::max<std::size_t>(size, 1))) std::abort();
  }
  syms::SimilarityContext ctx{1, {}};
  ctx.pointer_places.emplace("main", kTable + 4);
  const std::int64_t middle = kMain + static_cast<std::int64_t>(size / 2 & ~std::size_t{3});
  const std::array<std::int64_t, 5> places = {kMain, middle, kTable, -4, std::int64_t{1} << 32};
  for (std::int64_t b : places) {
    for (auto [a, n] : {std::pair{kTable, 16u}, std::pair{kText, 3u}, std::pair{kPlain, 12u}}) {
      auto share = syms::data_similarity(ctx, "main", a, n, b);
      if (share && (*share < 0 || *share > 1)) std::abort();
    }
  }
  return 0;
}
