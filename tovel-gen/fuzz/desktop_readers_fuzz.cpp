// Random bytes as the desktop's code and tables: the name check's bound, the pause texts
// and, with the bytes as the memory after the mail run and their first words as the
// derivation's answer, the three mail readers give a value or a message, never a crash;
// the same bytes as the staff roll's code and its marker text, its tables' search too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "memory_image.h"
#include "tovel/data/bytes.h"
#include "tovel/gen/desktop_readers.h"
#include "tovel/gen/seams.h"
#include "tovel/gen/sinit.h"
#include "tovel/gen/volume.h"

namespace {

using namespace tovel;

// A reply's and a mail's rows as the mailer's DWARF types would give them.
Layout mail_row(std::uint32_t size, std::uint32_t sentence) {
  return form::RowStruct::make("MailRow", size,
                               {{"id", 0, Layout::int_of(IntKind::I32)},
                                {"from", 4, Layout::opt_ptr(Layout::text())},
                                {"sentence", sentence, form::CountedTexts{static_cast<std::uint32_t>(-4)}}},
                               "a mail");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint32_t kSize = 0x2000;
  std::vector<std::uint8_t> bytes(kSize, 0);
  std::copy_n(data, std::min<std::size_t>(size, kSize), bytes.begin());

  // CheckName's code, and qrThMother's pause function over the same words.
  test::MemoryImage check(0x00418db0, kSize);
  check.put(0x00418db0, bytes);
  (void)manifest::check_name_bound()(check.handle());
  test::MemoryImage mother(0x00167900, kSize);
  mother.put(0x00167900, bytes);
  mother.symbol("_Main__10qrThMother", 0x00167900, 0x400, true);
  mother.symbol("MakePacketStr__8qrSpriteFPci", 0x00167900 + 4 * (bytes[0] % 256), 8, true);
  (void)manifest::read_pause_texts()(mother.handle());

  // The mail tables: an initialiser that returns at once, the bytes at MailTbl, and the
  // derivation's answer from the first words.
  test::MemoryImage desk(0x0041d000, 0x4000);
  desk.put(0x0041d000 + 0x1000, bytes);
  desk.put32(0x0041d000, 0x03e00008);
  desk.symbol("__sinit_mailtbl.cpp", 0x0041d000, 8, true);
  ProgramHandle h = desk.handle(0);
  h.module = "desktop";
  volume::insert(h);
  seam::Answer answer;
  const std::size_t words = std::min<std::size_t>(2 + 2 * (bytes[1] % 8), kSize / 4);
  for (std::size_t i = 0; i < words; ++i) answer.push_back(le::u32(&bytes[4 * i]));
  seam::install(std::string(sinit::kMailTablesSeam), [answer](std::uint8_t) { return answer; });
  const Layout mail = mail_row(40, 28), remail = mail_row(20, 16);
  (void)manifest::read_mail_table(false, mail)(h);
  (void)manifest::read_reply_slots(false)(h);
  (void)manifest::read_reply_table(false, remail)(h);

  // Brackmoore's staff roll: the marker text from the second byte on, the roll's thread
  // and main as two functions over the bytes, its search from there.
  test::MemoryImage roll(0x005c0000, kSize);
  roll.put(0x005c0000, bytes);
  roll.symbol("_Main__13qrThStaffRoll", 0x005c0000, 0x400, true);
  for (std::uint32_t k = 0; k < 8; ++k) roll.symbol("step" + std::to_string(k), 0x005c0000 + 0x400 * k, 0x400, true);
  seam::Answer marker;
  for (std::size_t i = 0; i < 1 + bytes[2] % 4; ++i) marker.push_back(le::u32(&bytes[4 + 4 * i]));
  seam::install(std::string(manifest::kStfRollMarkerSeam), [marker](std::uint8_t) { return marker; });
  (void)manifest::read_stfroll(manifest::stfroll_lines(), 0x3c0)(roll.handle(3));
  return 0;
}
