// The save step machine over a card in memory: the poll by card state and mode, every
// answer, the check before saving, the directory's validation, loads and saves.
#include <gtest/gtest.h>

#include "recording_card.h"
#include "recording_sink.h"
#include "tovel/desktop/savesys.h"

namespace tovel::desktop {
namespace {

using testing::RecordingCard;
using Bytes = std::vector<std::uint8_t>;

// A record of the directory as the console writes one.
void put_record(Bytes& dir, std::size_t i, std::uint8_t used, std::uint8_t level, std::uint8_t counter,
                std::uint8_t parody, std::uint16_t sum, std::uint32_t time) {
  // A record is 28 bytes. The sum is at 22 and the time at 24, both lowest byte first; bytes 4 to
  // 21 belong to the name and are left as they were.
  std::uint8_t* r = dir.data() + i * kRecordBytes;
  r[0] = used, r[1] = level, r[2] = counter, r[3] = parody;
  r[22] = std::uint8_t(sum), r[23] = std::uint8_t(sum >> 8);
  for (int k = 0; k < 4; ++k) r[24 + k] = std::uint8_t(time >> (8 * k));
}

// A slot image of `n` bytes whose bytes follow a pattern, with the parts a load fills
// (the button masks) left zero.
Bytes slot_image(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  // The pattern wraps at 256 and its first byte is the seed, so images made with different seeds
  // can be told apart by byte 0.
  for (std::size_t k = 0; k < n; ++k) b[k] = std::uint8_t(seed + k * 7);
  // A load writes its default button masks here, so zeros in the image show that the values found
  // later came from the load.
  for (std::size_t k = SaveData::kConfirmMask; k < SaveData::kConfirmMask + 4; ++k) b[k] = 0;
  return b;
}

SaveData image_with(std::uint8_t fill) {
  SaveData save = SaveData::zeroed();
  save.set_bytes(0, Bytes(SaveData::kSize, fill));
  return save;
}

TEST(SaveSys, PollFollowsTheCardStateAndTheMode) {
  // The first eight values are set or asserted directly; asks_card tells whether the poll reached
  // the card at all. Held requests, step 1 and a failure notice return false before the card is
  // asked.
  struct Case {
    const char* name;
    // State 1 is a missing card and gives 0x2005 + port. States 3 to 5 depend on the mode: state 4
    // gives the 0x103b message for mode 1, passes for mode 2 and gives 0x2008 for mode 12. State 5
    // differs from it in the saving modes, where the message is 0x1032 + 4.
    std::uint8_t state;
    std::uint32_t mode, step, request, port;
    bool want;
    std::uint32_t want_step, want_request;
    bool asks_card;
  } cases[] = {
      {"held request 0", 0, 3, 4, 0, 0, false, 4, 0, false},
      {"held request 2", 1, 3, 4, 2, 0, false, 4, 2, false},
      {"held request 16", 1, 3, 4, 16, 0, false, 4, 16, false},
      {"nothing shown", 1, 3, 1, 3, 0, false, 1, 3, false},
      {"a failure notice", 1, 3, 0x2018, 3, 0, false, 0x2018, 3, false},
      {"no card in port 0", 1, 3, 4, 3, 0, false, 0x2005, 1, true},
      {"no card in port 1", 1, 3, 4, 3, 1, false, 0x2006, 1, true},
      {"idle", 0, 3, 4, 1, 0, false, 4, 1, true},
      {"a notice", 5, 3, 0x101c, 3, 0, true, 0x101c, 3, true},
      {"a question", 5, 3, 0x801e, 12, 0, true, 0x801e, 12, true},
      {"checking the card", 5, 3, 0x10020, 14, 0, true, 0x10020, 14, true},
      {"checking the card, port 1", 5, 3, 0x10021, 14, 1, true, 0x10021, 14, true},
      {"making the folder", 5, 3, 0x10024, 15, 0, true, 0x10024, 15, true},
      {"making the folder, port 1", 5, 3, 0x10025, 15, 1, true, 0x10025, 15, true},
      {"state 0", 0, 3, 4, 3, 0, true, 4, 3, true},
      {"state 2", 2, 3, 4, 3, 0, false, 0x2007, 1, true},
      {"state 3 loading", 3, 1, 4, 3, 0, false, 0x103a, 1, true},
      {"state 3 previous", 3, 2, 4, 3, 0, false, 0x103a, 1, true},
      {"state 3 saving", 3, 3, 4, 3, 0, false, 0x100a, 1, true},
      {"state 4 loading", 4, 1, 4, 3, 0, false, 0x103b + 2, 1, true},
      {"state 4 previous", 4, 2, 4, 3, 0, true, 4, 3, true},
      {"state 4 saving", 4, 12, 4, 3, 0, false, 0x2008, 1, true},
      {"state 5 loading", 5, 1, 4, 3, 0, false, 0x103b + 2, 1, true},
      {"state 5 previous", 5, 2, 4, 3, 0, true, 4, 3, true},
      {"state 5 saving", 5, 3, 4, 3, 0, false, 0x1032 + 4, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCard card;
    card.states = {c.state, c.state};
    SaveSys sys;
    // The volume picks the message within a group: 0x103b moves on by 1 a volume and 0x1032 by 2,
    // so volume 2 gives 0x103d and 0x1036.
    sys.volume = 2;
    sys.mode = c.mode, sys.step = c.step, sys.request = c.request, sys.port = c.port;
    EXPECT_EQ(sys.poll(card), c.want);
    EXPECT_EQ(sys.step, c.want_step);
    EXPECT_EQ(sys.request, c.want_request);
    EXPECT_EQ(card.calls.empty(), !c.asks_card);
  }
}

TEST(SaveSys, AnswersMoveEveryMessageOn) {
  struct Case {
    std::uint32_t step, yes, port;
    // Where want_request is 7, the answer left the request alone and returned 1; in the other rows
    // the return value is the new request. Port 1 adds 1 to the working steps: a yes to 0x800b
    // gives 0x10021 with request 14, and a yes to 0x8035 gives 0x10025 with request 15.
    std::uint32_t want_step, want_request, want_return;
  } cases[] = {
      {0x2005, 1, 0, 0, 1, 1},       {0x2006, 0, 0, 0, 1, 1},      {0x2007, 1, 0, 0, 1, 1},
      {0x2009, 0, 0, 0, 1, 1},       {0x2018, 1, 0, 0, 1, 1},      {0x201d, 0, 0, 0, 1, 1},
      {0x2023, 1, 0, 0, 1, 1},       {0x2027, 0, 0, 0, 1, 1},      {0x103a, 1, 0, 0, 1, 1},
      {0x103b, 0, 0, 0, 1, 1},       {0x103f, 1, 0, 0, 1, 1},      {0x2008, 1, 0, 0x2009, 1, 1},
      {0x2008, 0, 0, 0x2009, 1, 1},  {0x100a, 1, 0, 0x800b, 1, 1}, {0x100a, 0, 0, 0x800b, 1, 1},
      {0x800b, 1, 0, 0x10020, 14, 14}, {0x800b, 1, 1, 0x10021, 14, 14}, {0x800b, 0, 0, 0, 1, 1},
      {0x8011, 1, 0, 4, 8, 8},       {0x8011, 0, 0, 1, 1, 1},      {0x8012, 1, 0, 4, 9, 9},
      {0x8012, 0, 0, 1, 1, 1},       {0x801e, 1, 0, 4, 12, 12},    {0x801e, 0, 0, 1, 1, 1},
      {0x801f, 1, 0, 4, 13, 13},     {0x801f, 0, 0, 1, 1, 1},      {0x802b, 1, 0, 4, 13, 13},
      {0x802d, 0, 0, 1, 1, 1},       {0x802f, 1, 0, 4, 13, 13},    {0x8031, 1, 0, 4, 13, 13},
      {0x1022, 1, 0, 2, 1, 1},       {0x1026, 0, 0, 2, 1, 1},      {0x8028, 1, 0, 1, 1, 1},
      {0x8029, 1, 0, 1, 1, 1},       {0x8028, 0, 0, 0x8028, 7, 1}, {0x8029, 0, 0, 0x8029, 7, 1},
      {0x102a, 1, 0, 0x802b, 1, 1},  {0x102c, 0, 0, 0x802d, 1, 1}, {0x102e, 1, 0, 0x802f, 1, 1},
      {0x1030, 0, 0, 0x8031, 1, 1},  {0x1032, 1, 0, 0x8033, 1, 1}, {0x1034, 0, 0, 0x8035, 1, 1},
      {0x1036, 1, 0, 0x8037, 1, 1},  {0x1038, 0, 0, 0x8039, 1, 1}, {0x8033, 1, 0, 0x10024, 15, 15},
      {0x8035, 1, 1, 0x10025, 15, 15}, {0x8037, 0, 0, 0, 1, 1},    {0x8039, 1, 0, 0x10024, 15, 15},
      {0x101c, 1, 0, 1, 7, 1},       {0x2017, 0, 0, 1, 7, 1},      {0x1017, 1, 0, 1, 7, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.step << " yes " << c.yes << " port " << c.port);
    SaveSys sys;
    // The request starts at 7, a value that no answer sets, so a 7 afterwards means that it was
    // not touched.
    sys.step = c.step, sys.request = 7, sys.port = c.port;
    EXPECT_EQ(sys.answer(c.yes), c.want_return);
    EXPECT_EQ(sys.step, c.want_step);
    EXPECT_EQ(sys.request, c.want_request);
  }
}

TEST(SaveSys, ChecksTheChosenSlotBeforeSaving) {
  struct Case {
    const char* name;
    std::int32_t slot;
    std::uint8_t used, counter;
    // This goes into the image's own volume byte. A record from a later volume is normally stopped
    // with a notice, but passes when its counter equals this byte: 3 against 3 gives the overwrite
    // question 0x801f, 3 against 1 the notice 0x102c.
    std::int8_t image_counter;
    std::uint32_t want;
  } cases[] = {
      {"an empty slot", 3, 0, 0, 1, 0x801e},
      {"a save of this volume", 3, 1, 1, 1, 0x801f},
      {"a save of an earlier volume", 3, 1, 0, 1, 0x801f},
      {"a save of a later volume", 3, 1, 3, 1, 0x102a + 2},
      {"a later volume that equals the image's byte 33834", 3, 1, 3, 3, 0x801f},
      {"slot -1 is slot 0", -1, 1, 4, 1, 0x102a + 2},
      {"slot 12 is slot 11", 12, 0, 0, 1, 0x801e},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaveSys sys;
    sys.volume = 1, sys.mode = 3;
    Bytes dir(kDirectoryBytes, 0);
    // The other slots hold used records of volume counter 0, which would give 0x801f. Reading a
    // neighbour of the chosen slot would therefore show in the cases that expect 0x801e or 0x102c.
    for (std::size_t i = 0; i < kSlots; ++i) put_record(dir, i, 1, 5, 0, 0, 1, 1);
    // The same limits as the step machine's, so the record lands where a slot of -1 or 12 is
    // looked up: 0 or 11.
    const std::size_t at = static_cast<std::size_t>(std::clamp(c.slot, 0, 11));
    put_record(dir, at, c.used, c.used ? 5 : 0, c.counter, 0, c.used ? 1 : 0, c.used ? 1 : 0);
    std::copy(dir.begin(), dir.end(), sys.directory.begin());
    SaveData save = SaveData::zeroed();
    save.set_u8(kVolumeCounterByte, std::uint8_t(c.image_counter));
    // Request 11 is the check itself. It writes nothing to the card: it picks the question or
    // notice and puts the request back to 1.
    sys.slot = c.slot, sys.request = 11, sys.step = 4;
    RecordingCard card;
    sys.process(card, save);
    EXPECT_EQ(sys.step, c.want);
    EXPECT_EQ(sys.request, 1u);
  }
}

TEST(SaveSys, ReadsOnlyADirectoryWhoseRecordsAreAllValid) {
  struct Case {
    const char* name;
    std::size_t length;
    // One bad record is enough to refuse all twelve, wherever it stands: the cases put it at 0, 1,
    // 4, 7 and 11.
    std::size_t record;  // the record the case changes
    // The largest accepted values are level 99, counter 4 and byte 3 at 1. An unused record must
    // also have level and play time 0.
    std::uint8_t used, level, counter, parody;
    std::uint32_t time;
    bool accepted;
  } cases[] = {
      {"twelve good records", 336, 0, 1, 99, 4, 1, kMaxPlayTime, true},
      {"a longer file is read as its first 336 bytes", 400, 0, 1, 0, 0, 0, 1, true},
      {"a file of 335 bytes", 335, 0, 0, 0, 0, 0, 0, false},
      {"used 2", 336, 4, 2, 0, 0, 0, 0, false},
      {"level 100", 336, 11, 1, 100, 0, 0, 0, false},
      {"volume counter 5", 336, 1, 1, 0, 5, 0, 0, false},
      {"byte 3 is 2", 336, 1, 1, 0, 0, 2, 0, false},
      {"a play time past 999:59:59", 336, 1, 1, 0, 0, 0, kMaxPlayTime + 1, false},
      {"an empty record with a play time", 336, 7, 0, 0, 0, 0, 60, false},
      {"an empty record with a level", 336, 7, 0, 1, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file(c.length, 0);
    if (c.record * kRecordBytes + kRecordBytes <= c.length)
      put_record(file, c.record, c.used, c.level, c.counter, c.parody, 0, c.time);
    file[4] = 'n';  // the name bytes are never looked at
    // Filler past the twelve records of 28 bytes, 336 in all: it must be neither checked nor
    // copied.
    for (std::size_t k = 336; k < c.length; ++k) file[k] = 0xee;
    RecordingCard card;
    // The card counts volumes from 1 and SaveSys from 0, so volume 1 reads the directory kept
    // under 2.
    card.directories[2] = file;
    SaveSys sys;
    sys.volume = 1, sys.mode = 3;
    sys.directory.fill(0x5a);
    sys.start(0);
    // Taken after start, which zeroes the record fields but leaves the name bytes at 0x5a; this is
    // the state that a refused file has to leave.
    const Directory cleared = sys.directory;
    SaveData save = SaveData::zeroed();
    sys.process(card, save);
    // Step and request end the same whether the file was taken or refused, so the directory's
    // contents are what tells the two apart.
    EXPECT_EQ(sys.step, 1u);
    EXPECT_EQ(sys.request, 1u);
    if (c.accepted) {
      EXPECT_TRUE(std::equal(sys.directory.begin(), sys.directory.end(), file.begin()));
    } else {
      EXPECT_EQ(sys.directory, cleared);
    }
  }
}

TEST(SaveSys, AMissingDirectoryShowsTheVolumesMessage) {
  struct Case {
    std::uint32_t mode;
    // Modes 1 and 2 give the loading message, 0x103b + volume; modes 3 and 12 the saving one,
    // 0x1032 + 2 * volume.
    std::uint32_t want;
  } cases[] = {{1, 0x103b + 2}, {2, 0x103b + 2}, {3, 0x1032 + 4}, {12, 0x1032 + 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    RecordingCard card;
    SaveSys sys;
    sys.volume = 2, sys.mode = c.mode;
    EXPECT_FALSE(sys.read_directory(card, 2));
    EXPECT_EQ(sys.step, c.want);
    // Port 0 and volume number 3, one above the index 2 that was passed in.
    EXPECT_EQ(card.calls, std::vector<std::string>{"read_directory 0 3"});
  }
}

TEST(SaveSys, StartClearsTheAnswersButKeepsTheNames) {
  SaveSys sys;
  sys.volume = 2, sys.mode = 2;
  sys.directory.fill(0x33);
  sys.previous_directory.fill(0x44);
  sys.start(1);
  EXPECT_EQ(sys.step, 4u);
  // Request 3 makes the next process call read the running volume's directory; start_previous sets
  // 4 for the previous volume's.
  EXPECT_EQ(sys.request, 3u);
  EXPECT_EQ(sys.port, 1u);
  EXPECT_EQ(sys.mode, 1u);
  EXPECT_EQ(sys.flag_a, 1);
  EXPECT_EQ(sys.flag_b, 1);
  for (std::size_t i = 0; i < kSlots; ++i) {
    const SlotInfo e = sys.entry(i), p = sys.previous_entry(i);
    EXPECT_EQ(e.used | e.level | e.volume_counter | e.parody | e.checksum | e.play_time, 0u);
    EXPECT_EQ(p.used | p.checksum | p.play_time, 0u);
    // The name bytes keep the old fill, so a name left in a record says nothing of whether it is
    // used; used has to be read first.
    EXPECT_EQ(e.name[0], 0x33);
    EXPECT_EQ(p.name_end[1], 0x44);
  }
  sys.start_previous(0);
  EXPECT_EQ(sys.request, 4u);
  EXPECT_EQ(sys.mode, 2u);
}

TEST(SaveSys, LoadKeepsTheMachinesBytesAndFillsTheDefaults) {
  struct Case {
    std::uint8_t volume;
    std::size_t length;
  } cases[] = {{0, kSlotBytesVolume1}, {1, kSlotBytesLater}, {3, kSlotBytesLater}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.volume));
    const Bytes file = slot_image(c.length, c.volume);
    RecordingCard card;
    // The key is the volume number, counted from 1, and then the slot.
    card.slots[{c.volume + 1u, 4}] = file;
    SaveSys sys;
    sys.volume = c.volume, sys.mode = 1, sys.slot = 4;
    // A fill that differs from the file's pattern marks the bytes that the load left alone.
    SaveData save = image_with(0xc3);
    sys.load_slot(card, save, c.volume, slot_checksum(file));
    EXPECT_EQ(sys.step, c.volume == 3 ? 0x1017u : 0x2017u);
    const auto b = save.bytes();
    auto kept = [&](std::size_t at) {
      // These bytes belong to the machine and not to the save: a load has to put back what the
      // image held before. The positions in the next line count for the later volumes, whose slots
      // are long enough to hold them.
      if (at == 8734 || at == 8735 || at == 29830 || at == 29831 || (at >= 34092 && at <= 34095)) return true;
      return c.volume != 0 && (at == 35275 || (at >= 35969 && at <= 35971));
    };
    for (std::size_t at = 0; at < SaveData::kSize; ++at) {
      // The masks are neither the file's bytes nor the old ones; they are checked after the loop.
      if (at >= SaveData::kConfirmMask && at < SaveData::kConfirmMask + 4) continue;
      // A volume-1 slot is shorter than the image, and the bytes past its end keep their old
      // values.
      const std::uint8_t want = kept(at) || at >= c.length ? 0xc3 : file[at];
      ASSERT_EQ(b[at], want) << "byte " << at;
    }
    EXPECT_EQ(save.u16_at(SaveData::kConfirmMask), SaveData::kDefaultConfirm);
    EXPECT_EQ(save.u16_at(SaveData::kCancelMask), SaveData::kDefaultCancel);
  }
}

TEST(SaveSys, ALoadThatFailsLeavesTheImageAlone) {
  const Bytes good = slot_image(kSlotBytesLater, 9);
  Bytes whole_sum = slot_image(kSlotBytesLater, 5);
  struct Case {
    const char* name;
    std::uint8_t volume;
    Bytes file;
    // The sum the directory would give. A volume-1 slot has two chances: the sum of its first
    // 34096 bytes or that of the whole file. The last case passes by the second, though just the
    // first part is then copied.
    std::uint16_t sum;
    std::uint32_t want;
  } cases[] = {
      {"a short file", 1, Bytes(good.begin(), good.end() - 1), slot_checksum(good), 0x2018},
      {"no file", 1, {}, 0, 0x2018},
      {"a wrong sum", 1, good, std::uint16_t(slot_checksum(good) + 1), 0x203f},
      {"a volume-1 slot whose sums both fail", 0, good, std::uint16_t(slot_checksum(good) + 1), 0x203f},
      {"a volume-1 slot whose whole sum matches", 0, whole_sum, slot_checksum(whole_sum), 0x2017},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCard card;
    // An empty file stands for a slot that is not on the card at all; it ends in the same step as
    // a short one.
    if (!c.file.empty()) card.slots[{c.volume + 1u, 0}] = c.file;
    SaveSys sys;
    sys.volume = c.volume, sys.mode = 1;
    SaveData save = image_with(0x21);
    const Bytes before(save.bytes().begin(), save.bytes().end());
    sys.load_slot(card, save, c.volume, c.sum);
    EXPECT_EQ(sys.step, c.want);
    EXPECT_EQ(sys.request, 1u);
    const Bytes after(save.bytes().begin(), save.bytes().end());
    if (c.want != 0x2017) {
      // Every failure must be found before the first byte is copied, or the running game would be
      // left with half of another save.
      EXPECT_EQ(after, before);
    } else {
      // The comparison ends at 8734, the first byte that a load keeps from the image.
      EXPECT_TRUE(std::equal(after.begin(), after.begin() + 8734, c.file.begin()));
      EXPECT_EQ(after[kSlotBytesVolume1 + 10], 0x21) << "a volume-1 load takes only the first 34096 bytes";
    }
  }
}

TEST(SaveSys, SavesTheSlotThenTheDirectoryAndReportsIt) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::string character;
    std::string want_name;  // the record's bytes 4 on, up to its NUL
  } cases[] = {
      {"volume 1", 0, "Vesk", "Vesk"},
      {"volume 3", 2, "Blackrose", "Blackrose"},
      {"a long name is cut at 17 bytes", 1, std::string(23, 'x'), std::string(17, 'x')},
      {"an empty name", 3, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events::testkit::EventLog log;
    RecordingCard card;
    card.volume_number = c.volume + 1u;
    SaveSys sys;
    // Step 4 with request 12 is what a yes to question 0x801e leaves, so the test goes on from
    // that answer.
    sys.volume = c.volume, sys.mode = 12, sys.slot = 5, sys.request = 12, sys.step = 4;
    sys.directory.fill(0);
    SaveData save = image_with(0x07);
    Bytes name(SaveData::kNameLength, 0);
    std::copy(c.character.begin(), c.character.end(), name.begin());
    // Copies the name with its NUL, at most the field's 24 bytes: 23 letters and the NUL just fit.
    // An empty name still writes one NUL over the 0x07 fill.
    save.set_bytes(0, Bytes(name.begin(), name.begin() + std::min<std::size_t>(24, c.character.size() + 1)));
    save.set_u8(kLevelByte, 42);
    save.set_u8(kVolumeCounterByte, c.volume);
    save.set_u8(kParodyByte, 1);
    save.set_u32(SaveData::kPlayTime, 123456);
    // The poll comes first, as in a running step, and accounts for the card_state entry in the
    // calls below.
    ASSERT_TRUE(sys.poll(card));
    sys.process(card, save);
    EXPECT_EQ(sys.step, 0x101cu);
    EXPECT_EQ(sys.request, 1u);
    const std::size_t n = slot_bytes(c.volume);
    // The order matters: the directory, which holds the slot's new sum, is written after the slot
    // itself has been written.
    EXPECT_EQ(card.calls, (std::vector<std::string>{"card_state 0", "write_slot 0 5 " + std::to_string(n),
                                                    "write_directory 0 336"}));
    const Bytes& slot = card.slots[{c.volume + 1u, 5}];
    ASSERT_TRUE(std::equal(slot.begin(), slot.end(), save.bytes().begin()));
    const SlotInfo e = sys.entry(5);
    EXPECT_EQ(e.used, 1);
    EXPECT_EQ(e.level, 42);
    EXPECT_EQ(e.volume_counter, c.volume);
    EXPECT_EQ(e.parody, 1);
    EXPECT_EQ(e.play_time, 123456u);
    // The sum covers exactly the bytes written, n, and not the whole image, which is longer for
    // volume 1; a later load compares it with the file.
    EXPECT_EQ(e.checksum, slot_checksum(save.bytes().first(n)));
    // The name starts at byte 4 of the record. Its room ends at byte 21, which leaves 17 letters
    // and a NUL.
    const std::uint8_t* field = sys.directory.data() + 5 * kRecordBytes + 4;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(field)), c.want_name);
    EXPECT_TRUE(std::equal(sys.directory.begin(), sys.directory.end(), card.directories[c.volume + 1u].begin()));
    EXPECT_EQ(log.take(), std::vector<events::Event>{events::Saved{5}});
  }
}

TEST(SaveSys, AFailedSaveChangesNothing) {
  // The two places a save can stop: before anything is written, and after the slot but before the
  // directory.
  for (const char* failing : {"write_slot", "write_directory"}) {
    SCOPED_TRACE(failing);
    events::testkit::EventLog log;
    RecordingCard card;
    card.volume_number = 2;
    card.failing = {failing};
    SaveSys sys;
    sys.volume = 1, sys.mode = 3, sys.slot = 2, sys.request = 13, sys.step = 4;
    Bytes dir(kDirectoryBytes, 0);
    // An older save with a sum of its own, so that a record updated too early would differ from
    // it.
    put_record(dir, 2, 1, 10, 1, 0, 777, 600);
    std::copy(dir.begin(), dir.end(), sys.directory.begin());
    const Directory before = sys.directory;
    SaveData save = image_with(0x19);
    sys.process(card, save);
    EXPECT_EQ(sys.step, 0x201du);
    // The new record must not reach the directory in memory until both writes have succeeded; here
    // the old level, sum and time are still in place.
    EXPECT_EQ(sys.directory, before);
    EXPECT_TRUE(log.take().empty());
  }
}

TEST(SaveSys, ChecksTheCardAndMakesTheSaveFolder) {
  struct Case {
    const char* name;
    std::uint32_t request;
    const char* failing;
    std::uint32_t want;
    // The exact calls: a new folder gets a directory written at once, while a failed one stops
    // before that.
    std::vector<std::string> calls;
  } cases[] = {
      {"a card that checks", 14, "", 0x1022, {"check_card 0"}},
      {"a card that does not", 14, "check_card", 0x2023, {"check_card 0"}},
      {"a folder made", 15, "", 0x1026, {"create_save_folder 0", "write_directory 0 336"}},
      {"a folder not made", 15, "create_save_folder", 0x2027, {"create_save_folder 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCard card;
    card.failing = {c.failing};
    SaveSys sys;
    sys.mode = 3, sys.request = c.request;
    // With this fill record 0 counts as used, so the 0 found after making the folder shows that it
    // was cleared. Its name bytes stay at 0x01.
    sys.directory.fill(0x01);
    SaveData save = SaveData::zeroed();
    sys.process(card, save);
    EXPECT_EQ(sys.step, c.want);
    EXPECT_EQ(sys.request, 1u);
    EXPECT_EQ(card.calls, c.calls);
    if (c.want == 0x1026) {
      EXPECT_EQ(sys.entry(0).used, 0);
      EXPECT_EQ(sys.entry(0).name[0], 0x01);
    }
  }
}

TEST(SaveSys, TheTitleLoadsFromTheRunningAndThePreviousVolume) {
  // The first bytes are the seeds, 1 and 2, and the image is filled with 0xab, so byte 0 alone
  // tells which source was loaded.
  const Bytes v2 = slot_image(kSlotBytesLater, 1), v1 = slot_image(kSlotBytesVolume1, 2);
  Bytes dir2(kDirectoryBytes, 0), dir1(kDirectoryBytes, 0);
  // The records carry their slots' real sums, because a load compares the two and would end in
  // 0x203f otherwise.
  put_record(dir2, 3, 1, 1, 1, 0, slot_checksum(v2), 1);
  put_record(dir1, 3, 1, 1, 0, 0, slot_checksum(v1), 1);
  struct Case {
    const char* name;
    // Requests 6 and 7 put a question and load nothing. The yes to each sets 8 or 9, which loads
    // from the running or the previous volume.
    std::uint32_t request;
    std::uint32_t want_step;
    std::size_t first_byte_from;  // 0: the image stays, 1: volume 2's slot, 2: volume 1's
  } cases[] = {
      {"question 0x8011", 6, 0x8011, 0},
      {"question 0x8012", 7, 0x8012, 0},
      {"the running volume's slot", 8, 0x2017, 1},
      {"the previous volume's slot", 9, 0x2017, 2},
      {"the previous volume's directory", 4, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCard card;
    // Volume index 1 is number 2 on the card, so key 2 is the running volume and key 1 the
    // previous one.
    card.directories = {{1, dir1}, {2, dir2}};
    card.slots = {{{2, 3}, v2}, {{1, 3}, v1}};
    SaveSys sys;
    sys.volume = 1, sys.mode = 1, sys.slot = 3;
    std::copy(dir2.begin(), dir2.end(), sys.directory.begin());
    std::copy(dir1.begin(), dir1.end(), sys.previous_directory.begin());
    // Emptied first, so that the match at the end proves the directory was read from the card.
    if (c.request == 4) sys.previous_directory.fill(0);
    sys.step = 4, sys.request = c.request;
    SaveData save = image_with(0xab);
    sys.update_title(card, save);
    EXPECT_EQ(sys.step, c.want_step);
    EXPECT_EQ(sys.request, 1u);
    const std::uint8_t first = c.first_byte_from == 1 ? v2[0] : c.first_byte_from == 2 ? v1[0] : 0xab;
    EXPECT_EQ(save.bytes()[0], first);
    if (c.request == 4) {
      EXPECT_TRUE(std::equal(dir1.begin(), dir1.end(), sys.previous_directory.begin()));
    }
  }
}

}  // namespace
}  // namespace tovel::desktop
