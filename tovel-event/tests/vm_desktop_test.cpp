// The desktop content instructions: wallpapers, music, board posts, news, mails and
// desktop items, each row with the host's lines and the save diff.
#include <gtest/gtest.h>

#include "tovel/event/vm/exec.h"
#include "vm_diff.h"
#include "vm_driver.h"

namespace tovel::event {
namespace desktop_cases {

using test::ins;
using test::run_instructions;
using test::VmDriver;

using test::Lines;
using test::Prepare;

// Rows fill this positionally, so the field order is part of the table. A row that stops after the
// save diff runs in mode 2, volume 0, as event 52; the rows named "at once" pass mode 1.
struct Case {
  const char* name;
  std::vector<ScriptInstruction> list;
  Lines lines;
  // Expected save changes as decimal offset, then old and new byte in hex: "8771:00>80" means byte
  // 8771 went from 0 to 0x80. An empty string demands an untouched save image.
  const char* save;
  Prepare prepare = {};
  int mode = 2;
  std::uint8_t volume = 0;
  std::uint32_t event = 52;
};

// The arranged byte is part of the baseline, not of the diff: after byte_at(10569, 7) the expected
// text reads "10569:07>03". The lambda copies its arguments because it runs after this function
// has returned.
Prepare byte_at(std::size_t at, std::uint8_t v) {
  return [=](VmDriver& d) { d.host.save.set_u8(at, v); };
}
// An order list holding mail 3 only.
Prepare mails(Prepare more = {}) {
  return [=](VmDriver& d) {
    // The order list is 512 little-endian 16-bit slots, and 0xFFFF marks a free one. Without this
    // fill the slots would not read as free, and the rows that expect an appended mail could not
    // find a place.
    for (std::size_t k = 0; k < 512; ++k) d.host.save.set_u16(9316 + 2 * k, 0xFFFF);
    // Mail 3 takes slot 0, so the next free slot is at 9318. That is why adding mail 40 shows up
    // as "9318:ff>28 9319:ff>00".
    d.host.save.set_u16(9316, 3);
    // Each mail has a state byte at 8804 plus its number: 8807 for mail 3, 8844 for mail 40. The
    // rows see 1 stored by a normal run and 4 by an at-once run.
    d.host.save.set_u8(8807, 1);
    // The extra step runs last, so it can add to or override the list set up above; it is empty
    // when a row needs nothing more.
    if (more) more(d);
  };
}

// Offsets follow from the operands. Wallpaper 95 is bit 31 of the third 32-bit word from 8760,
// hence byte 8771, value 0x80. A board post sits at 10468 + 48 * first + second: (2, 5) gives
// 10569, and (127, 47) gives index 6143, the last one accepted. Rows just past a limit, such as
// wallpaper 96 or mail 512, expect no change.
const Case kCases[] = {
    {"wallpaper_add 95", {ins(102, {95})}, {}, "8771:00>80"},
    {"wallpaper_add 96", {ins(102, {96})}, {}, ""},
    {"wallpaper_add -1 is bit 31 of word 0", {ins(102, {-1})}, {}, "8763:00>80"},
    {"wallpaper_add -32", {ins(102, {-32})}, {}, ""},
    {"bgm_add 0", {ins(103, {0})}, {}, "8772:00>01"},
    {"desktop_item 0 96 at once", {ins(166, {0, 96})}, {}, "8771:00>80", {}, 1},
    {"desktop_item 1 0 at once is bit 0", {ins(166, {1, 0})}, {}, "8772:00>01", {}, 1},
    {"desktop_item 3 5 at once", {ins(166, {3, 5})}, {}, "", {}, 1},
    {"bbs_post over 0", {ins(104, {2, 5})}, {}, "10569:00>01"},
    {"bbs_post over 7", {ins(104, {2, 5})}, {}, "", byte_at(10569, 7)},
    {"bbs_post at once over 7", {ins(104, {2, 5})}, {}, "10569:07>03", byte_at(10569, 7), 1},
    {"bbs_post7", {ins(106, {2, 5})}, {}, "10569:00>07"},
    {"bbs_remove", {ins(105, {2, 5})}, {}, "10569:07>00", byte_at(10569, 7)},
    {"bbs_post at index 6143", {ins(104, {127, 47})}, {}, "16611:00>01"},
    {"bbs_post at index 6144", {ins(104, {128, 0})}, {}, ""},
    {"bbs_post at index -1", {ins(106, {-1, 47})}, {}, "", {}, 1},
    {"news_add", {ins(111, {5})}, {}, "10345:00>01"},
    {"news_add over 3", {ins(111, {5})}, {}, "", byte_at(10345, 3)},
    {"news_remove", {ins(112, {5})}, {}, "10345:03>00", byte_at(10345, 3)},
    {"news_add 128", {ins(111, {128})}, {}, ""},
    {"mail 40 twice", {ins(107, {40}), ins(107, {40})}, {}, "8844:00>01 9318:ff>28 9319:ff>00", mails()},
    {"mail 40, mail_remove 40, mail 40", {ins(107, {40}), ins(110, {40}), ins(107, {40})}, {},
     "8844:00>01 9318:ff>28 9319:ff>00", mails()},
    {"mail_remove leaves the order list", {ins(107, {40}), ins(110, {40})}, {}, "9318:ff>28 9319:ff>00", mails()},
    {"mail 40 at once", {ins(107, {40})}, {}, "8844:00>04 9318:ff>28 9319:ff>00", mails(), 1},
    {"mail 3 at once, already listed", {ins(107, {3})}, {}, "8807:01>04", mails(), 1},
    {"mail 40 into a full order list", {ins(107, {40})}, {}, "8844:00>01",
     [](VmDriver& d) { d.host.save.set_u16(9316 + 2 * 511, 0); }},
    {"mail 512", {ins(107, {512})}, {}, "", mails()},
    {"mail -1", {ins(107, {-1})}, {}, "", mails(), 1},
    {"mail_remove 512", {ins(110, {512})}, {}, "", mails()},
    {"mail_vol from event 250, clear count 2", {ins(108, {12})}, {}, "8816:00>01 9318:ff>0c 9319:ff>00",
     mails(byte_at(33834, 2)), 2, 0, 250},
    {"mail_vol from event 199, clear count 2", {ins(108, {12})}, {}, "", mails(byte_at(33834, 2)), 2, 0, 199},
    {"mail_vol from event 199, clear count 2, at once", {ins(108, {12})}, {}, "", mails(byte_at(33834, 2)), 1, 0, 199},
    {"mail_vol from event 199, clear count 1, at once", {ins(108, {12})}, {}, "8816:00>04 9318:ff>0c 9319:ff>00",
     mails(byte_at(33834, 1)), 1, 0, 199},
    {"mail_vol with a clear count of -1", {ins(108, {12})}, {}, "8816:00>01 9318:ff>0c 9319:ff>00",
     mails(byte_at(33834, 0xFF)), 2, 0, 52},
    {"mail_member 7 3 with member 3 saved", {ins(109, {7, 3})}, {}, "8811:00>01 9318:ff>07 9319:ff>00",
     mails(byte_at(8752, 0x08))},
    {"mail_member 7 3 without member 3", {ins(109, {7, 3})}, {}, "", mails(byte_at(8752, 0x04))},
    {"mail_member 7 35 is member 3", {ins(109, {7, 35})}, {}, "8811:00>04 9318:ff>07 9319:ff>00",
     mails(byte_at(8752, 0x08)), 1},
    {"desktop_item 2 5 with parody in the second volume", {ins(166, {2, 5})}, {}, "", byte_at(33835, 1), 2, 1},
    {"desktop_item 2 5 with parody in the first volume", {ins(166, {2, 5})},
     {"sound_effect 74", "announce DesktopItem { ty: 2, id: 5 }", "? message_check", "message_close"},
     "8784:00>10", byte_at(33835, 1)},
    {"moggle_mail", {ins(167)}, {"moggle_mail"}, ""},
    {"moggle_mail at once", {ins(167)}, {}, "", {}, 1},
};

TEST(EventDesktop, EveryDesktopInstruction) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh driver for each row keeps save bytes and scripted answers from leaking into the next
    // one.
    VmDriver d({}, c.volume);
    // Makes the host log what it is asked as well as what it is told; those lines start with "?",
    // as in "? message_check".
    d.host.record_queries = true;
    if (c.prepare) c.prepare(d);
    const test::FamilyRun r = run_instructions(d, c.list, c.mode, c.event);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.lines, c.lines);
    EXPECT_EQ(r.save, c.save);
    // These instructions may touch the save image and the host, but not the event state, so its
    // diff has to stay empty.
    EXPECT_EQ(r.work, "");
  }
}

}  // namespace desktop_cases
}  // namespace tovel::event
