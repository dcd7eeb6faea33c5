// Random words as the code of the field UI group's routines: the gate's warp, the
// epitaph chooser, the Moggle Flute's menu (under a random $gp), qrCheckVoiceGrp and the
// gift weigher's scan each give a value or a message, never a crash or a hang; and the
// same bytes as a FieldUi file through the store's checked loader.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "dwarf_builder.h"
#include "elf_builder.h"
#include "fieldui_disc.h"
#include "memory_image.h"
#include "tovel/data/bytes.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/store.h"
#include "tovel/gen/dtype.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/fieldui.h"
#include "tovel/gen/program.h"

namespace {

using namespace tovel;

constexpr std::uint32_t kWords = 0x800;
constexpr std::uint32_t kGateWarp = 0x0055df10, kEpitaphs = 0x0057aa80, kFlute = 0x0052f980;
constexpr std::uint32_t kWarn = 0x00377e7c, kVoice = 0x0017fff0;

// The message records' row, which the gate's refusal reads, once for the process.
void install_types() {
  static const bool kInstalled = [] {
    test::DwarfBuilder d;
    auto cu = d.add(d.root(), dwarf::tag::kCompileUnit).name("fieldui.cpp").id;
    test::add_fieldui_types(d, cu);
    auto model = dtype::TypeModel::parse(d.build());
    if (model) dtype::install(std::make_shared<const dtype::TypeModel>(std::move(*model)));
    return true;
  }();
  (void)kInstalled;
}

// The words as a function at `at` in an image around it, with a texts area after.
test::MemoryImage function_image(std::uint32_t at, const std::vector<std::uint8_t>& code, const char* name) {
  const std::uint32_t base = at & ~0xFFFu;
  test::MemoryImage m(base, 0x1000 + 4 * kWords);
  m.put(at, code);
  m.symbol(name, at, static_cast<std::uint32_t>(code.size()), true);
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  install_types();
  // Whole words, at least one, at most kWords.
  std::vector<std::uint8_t> code(std::clamp<std::size_t>(size & ~std::size_t{3}, 4, 4 * kWords), 0);
  std::copy_n(data, std::min(size, code.size()), code.begin());

  test::MemoryImage gate = function_image(kGateWarp, code, "WarpGate__9qrGtMenuFi");
  gate.symbol("Open__9qrMessageFP11qrEvMsgDataPcii", kGateWarp + 4 * (code[0] % 64), 8, true);
  ProgramHandle h = gate.handle();
  h.module = "gcmn";
  (void)manifest::read_gate_refusal()(h);

  test::MemoryImage epitaphs = function_image(kEpitaphs, code, "GetEpitaphStr__Fi");
  h = epitaphs.handle();
  h.module = "gcmn";
  const Layout pages = Layout::rows_fixed(Layout::ptr(form::PackedTexts{3}), 3);
  (void)manifest::read_epitaph_branch(pages, 288)(h);
  (void)manifest::read_epitaph_branch(pages, 289)(h);

  // The flute's menu and the warning's word, in two sections far apart; $gp from the
  // first word.
  test::ElfBuilder elf;
  std::vector<std::uint8_t> warn(32, 0);
  std::copy_n(code.begin(), 4, warn.begin() + (kWarn + 4 - (kWarn & ~0xFu)));
  const auto warn_section = elf.add_section(".data", kWarn & ~0xFu, warn);
  const auto flute_section = elf.add_section("main", kFlute, code);
  elf.add_segment({warn_section});
  elf.add_segment({flute_section});
  elf.add_symbol("MogglesuCallMenu__Fv", kFlute, static_cast<std::uint32_t>(code.size()), flute_section, elf::kSttFunc);
  elf.set_gp(le::u32(code.data()));
  if (auto flute = Program::load(elf.build()))
    (void)manifest::read_moggle_select()(ProgramHandle{std::make_shared<const Program>(std::move(*flute)), "gcmn", 0});

  test::MemoryImage voice = function_image(kVoice, code, "qrCheckVoiceGrp__Fi");
  (void)manifest::read_voice_groups()(voice.handle());

  std::vector<std::uint32_t> words(code.size() / 4);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = le::u32(&code[4 * i]);
  (void)manifest::find_gift_weigher(words);

  const std::vector<std::uint8_t> bytes(data, data + size);
  (void)store::decode_group<FieldUi>(bytes, "fuzz's fieldui", &store::read_group_record<FieldUi>);
  return 0;
}
