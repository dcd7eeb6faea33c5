/*
 * Runs the memory card dialogue as a state machine with two shared values: step, the message or
 * stage, and request, the work to do next. start or start_previous sets both; update or
 * update_title then asks poll whether the card allows the work, and doing it leaves request at 1
 * to wait for an answer. answer turns the reply into the next pair. The directory in memory holds
 * a summary and checksum per slot, which save_slot refreshes and load_slot compares with the
 * slot's bytes.
 */
#include "tovel/desktop/savesys.h"

#include <algorithm>
#include <cstring>

#include "tovel/data/fatal.h"
#include "tovel/events/journal.h"

namespace tovel::desktop {
namespace {

std::uint16_t record_u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t record_u32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}
void put_record_u16(std::uint8_t* p, std::uint16_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}
void put_record_u32(std::uint8_t* p, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = std::uint8_t(v >> (8 * k));
}

// An unused record must be zero apart from its name bytes, which are not looked at. This is why a
// record wiped by clear_records still passes.
bool record_valid(std::span<const std::uint8_t> r) {
  const std::uint32_t play_time = record_u32(r, 24);
  if (r[0] == 0) return r[1] == 0 && r[2] == 0 && r[3] == 0 && record_u16(r, 22) == 0 && play_time == 0;
  return r[0] == 1 && r[1] < 100 && r[2] < 5 && r[3] < 2 && play_time <= kMaxPlayTime;
}

// The fields the card's answers fill; the name bytes stay, as the console left them.
void clear_records(Directory& d) {
  for (std::size_t i = 0; i < kSlots; ++i) {
    std::uint8_t* r = d.data() + i * kRecordBytes;
    std::memset(r, 0, 4);
    std::memset(r + 22, 0, 6);
  }
}

// Bytes of the running image a load keeps: what belongs to the machine, not the save.
struct KeptRange {
  std::size_t from, to;  // inclusive
  bool later_only;
};
constexpr KeptRange kKept[] = {
    {8734, 8735, false}, {29830, 29831, false}, {34092, 34095, false}, {35275, 35275, true}, {35969, 35971, true},
};

}  // namespace

// The byte sum modulo 65536: 300 bytes of 0xFF add up to 76500 and give 10964.
std::uint16_t slot_checksum(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  return static_cast<std::uint16_t>(sum);
}

// One bad record rejects the whole directory.
bool directory_valid(std::span<const std::uint8_t, kDirectoryBytes> directory) {
  for (std::size_t i = 0; i < kSlots; ++i)
    if (!record_valid(directory.subspan(i * kRecordBytes, kRecordBytes))) return false;
  return true;
}

// The name ends at the first zero byte of the save or at kNameBytesMax, whichever comes first. The
// result points into the save, so it must not outlive it.
std::span<const std::uint8_t> record_name(const SaveData& save) {
  const auto block = save.bytes().first(kSlotBytesVolume1);
  const auto end = std::find(block.begin(), block.end(), std::uint8_t{0});
  const auto length = std::min<std::size_t>(static_cast<std::size_t>(end - block.begin()), kNameBytesMax);
  return block.first(length);
}

SlotInfo SlotInfo::parse(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kRecordBytes) fatal("a slot record parsed from fewer than 28 bytes");
  SlotInfo s;
  s.used = bytes[0];
  s.level = bytes[1];
  s.volume_counter = bytes[2];
  s.parody = bytes[3];
  std::copy_n(bytes.begin() + 4, 16, s.name.begin());
  std::copy_n(bytes.begin() + 20, 2, s.name_end.begin());
  s.checksum = record_u16(bytes, 22);
  s.play_time = record_u32(bytes, 24);
  return s;
}

SlotInfo SaveSys::entry(std::size_t i) const {
  if (i >= kSlots) fatal("a save directory record past slot 12");
  return SlotInfo::parse(std::span(directory).subspan(i * kRecordBytes));
}

SlotInfo SaveSys::previous_entry(std::size_t i) const {
  if (i >= kSlots) fatal("a save directory record past slot 12");
  return SlotInfo::parse(std::span(previous_directory).subspan(i * kRecordBytes));
}

// Any slot number is forced into 0 to 11, so it can index a directory without tripping the fatal
// check in entry.
std::uint32_t SaveSys::clamped_slot() const { return static_cast<std::uint32_t>(std::clamp(slot, 0, 11)); }

void SaveSys::clear_directories() {
  clear_records(directory);
  clear_records(previous_directory);
}

// Clears both directories before asking for a read, so records from another card cannot linger if
// that read fails.
void SaveSys::start(std::uint32_t on_port) {
  if (volume > 1) flag_a = flag_b = 1;
  clear_directories();
  step = 4;
  request = 3;
  port = on_port;
  if (mode == kModePrevious) mode = kModeLoad;
}

void SaveSys::start_previous(std::uint32_t on_port) {
  clear_directories();
  step = 4;
  request = 4;
  mode = kModePrevious;
  port = on_port;
}

// Returns true when the pending request may run now. Otherwise it leaves things waiting or
// replaces step with a message about the card.
bool SaveSys::poll(CardAccess& host) {
  if (request == 0 || request == 2 || request == 16) return false;
  const std::uint32_t message = step & 0xfff;
  if (message < 2 || (step & kFailure) != 0) return false;
  const std::uint8_t state = host.card_state(port);
  // This comes before the test for request 1, so pulling the card is noticed even while a message
  // waits for its answer.
  if (state == CardAccess::kNoCard) {
    step = port == 0 ? 0x2005 : 0x2006;
    request = 1;
    return false;
  }
  if (request == 1) return false;
  // Messages 32, 33, 36 and 37 belong to requests 14 and 15, which deal with a card that is not
  // ready yet; the state checks below would stop them.
  if ((step & (kNotice | kQuestion)) != 0 || message == 32 || message == 33 || message == 36 || message == 37)
    return true;
  const bool loading = mode == kModeLoad || mode == kModePrevious;
  std::uint32_t shown = 0;
  switch (state) {
    case 0: return true;
    case 2: shown = 0x2007; break;
    case 3: shown = loading ? 0x103a : 0x100a; break;
    case 4:
      if (mode == kModePrevious) return true;
      shown = mode == kModeLoad ? 0x103b + volume : 0x2008;
      break;
    case 5:
      if (mode == kModePrevious) return true;
      shown = mode == kModeLoad ? 0x103b + volume : 0x1032 + 2u * volume;
      break;
    default: return false;  // a state no card gives: wait, as for a pending answer
  }
  step = shown;
  request = 1;
  return false;
}

// Success and an invalid directory both leave step at 1. In the second case the caller gets
// nothing and keeps the directory it had.
std::optional<Directory> SaveSys::read_directory(CardAccess& host, std::uint32_t of_volume) {
  request = 1;
  auto file = host.read_directory(port, of_volume + 1);
  if (!file) {
    step = mode == kModeLoad || mode == kModePrevious ? 0x103b + of_volume : 0x1032 + 2 * of_volume;
    return std::nullopt;
  }
  // A short file leaves 0xFF in the records it lacks, so it never validates.
  Directory read;
  read.fill(0xff);
  std::copy_n(file->begin(), std::min(file->size(), read.size()), read.begin());
  step = 1;
  if (!directory_valid(read)) return std::nullopt;
  return read;
}

// Picks the question to ask before writing. An unused slot gives message 30, whose yes leads to
// request 12; a used one gives 31 and request 13.
void SaveSys::check_before_save(const SaveData& save) {
  request = 1;
  const SlotInfo record = entry(clamped_slot());
  if (record.used == 0) {
    step = 0x801e;
    return;
  }
  const auto counter = static_cast<std::int8_t>(record.volume_counter);
  // A save of a later volume asks once more, unless it is this image's own volume.
  if (counter <= static_cast<std::int8_t>(volume) || counter == save.i8_at(kVolumeCounterByte)) {
    step = 0x801f;
  } else {
    // With volume 1 this is message 44; answer follows it with question 45, and a yes there leads
    // to request 13.
    step = 0x102a + 2u * volume;
  }
}

void SaveSys::save_slot(CardAccess& host, const SaveData& save) {
  request = 1;
  step = port == 0 ? 0x1001a : 0x1001b;
  const std::size_t n = slot_bytes(volume);
  const auto slot_image = save.bytes().first(n);
  const std::uint32_t i = clamped_slot();
  std::uint8_t* record = directory.data() + i * kRecordBytes;
  std::array<std::uint8_t, kRecordBytes> before;
  // The old record is kept so a failed write can put it back.
  std::copy_n(record, kRecordBytes, before.begin());

  record[0] = 1;
  record[1] = save.u8_at(kLevelByte);
  const auto name = record_name(save);
  std::copy(name.begin(), name.end(), record + 4);
  // Ends the name for readers; bytes of a longer old name may remain after it. The name and this
  // zero must fit before byte 22, where the checksum starts.
  record[4 + name.size()] = 0;
  put_record_u32(record + 24, save.play_time());
  record[2] = save.u8_at(kVolumeCounterByte);
  record[3] = save.u8_at(kParodyByte);
  put_record_u16(record + 22, slot_checksum(slot_image));

  // The slot goes first: a card that keeps it aside until the directory is stored then
  // holds the old save or the new one whatever moment the game stops at.
  if (host.write_slot(port, i, slot_image) && host.write_directory(port, directory)) {
    events::emit_event(events::Saved{static_cast<std::uint8_t>(i)});
    step = 0x101c;
    return;
  }
  // The card still holds the old record; keeping the new one would make the next save to
  // another slot store a checksum this slot's file does not match.
  std::copy(before.begin(), before.end(), record);
  step = 0x201d;
}

void SaveSys::create_folder(CardAccess& host) {
  request = 1;
  if (!host.create_save_folder(port)) {
    step = 0x2027;
    return;
  }
  clear_directories();
  (void)host.write_directory(port, directory);
  step = 0x1026;
}

// Does the work common to both update methods. The reads of the previous volume and the loads are
// handled by update_title, which passes on whatever it does not know.
void SaveSys::process(CardAccess& host, SaveData& save) {
  switch (request) {
    case 3:
      if (auto read = read_directory(host, volume)) directory = *read;
      break;
    case 11: check_before_save(save); break;
    case 12:
    case 13: save_slot(host, save); break;
    case 14:
      request = 1;
      step = host.check_card(port) ? 0x1022 : 0x2023;
      break;
    case 15: create_folder(host); break;
    default: break;
  }
}

void SaveSys::update(CardAccess& host, SaveData& save) {
  if (poll(host)) process(host, save);
}

void SaveSys::update_title(CardAccess& host, SaveData& save) {
  if (!poll(host)) return;
  const std::uint32_t previous = volume == 0 ? 0u : volume - 1u;
  switch (request) {
    case 4:
      if (auto read = read_directory(host, previous)) previous_directory = *read;
      break;
    case 6:
    case 7:
      // These are questions 17 and 18; a yes turns them into requests 8 and 9, the two loads
      // below.
      step = request == 6 ? 0x8011 : 0x8012;
      request = 1;
      break;
    case 8: load_slot(host, save, volume, entry(clamped_slot()).checksum); break;
    case 9: load_slot(host, save, previous, previous_entry(clamped_slot()).checksum); break;
    default: process(host, save); break;
  }
}

// Everything is checked before the save is touched, so a short or mismatching slot leaves the
// running game as it was.
void SaveSys::load_slot(CardAccess& host, SaveData& save, std::uint32_t of_volume, std::uint16_t checksum) {
  request = 1;
  const std::uint32_t i = clamped_slot();
  const std::size_t n = slot_bytes(of_volume);
  auto file = host.read_slot(port, i, of_volume + 1, n);
  if (!file || file->size() < n) {
    step = 0x2018;
    return;
  }
  const std::span<const std::uint8_t> bytes(*file);
  if (slot_checksum(bytes.first(n)) != checksum) {
    // A volume-1 slot written whole by a later volume's code keeps the sum of all of it.
    const bool whole = of_volume == 0 && bytes.size() >= kSlotBytesLater &&
                       slot_checksum(bytes.first(kSlotBytesLater)) == checksum;
    if (!whole) {
      step = 0x203f;
      return;
    }
  }
  std::vector<std::uint8_t> image(save.bytes().begin(), save.bytes().end());
  // Just the n bytes of that volume are laid over a copy of the running image; whatever lies
  // beyond them stays.
  std::copy_n(bytes.begin(), n, image.begin());
  for (const KeptRange& k : kKept) {
    if (k.later_only && of_volume == 0) continue;
    // The save still holds its old bytes here, so these ranges are restored from it; set_bytes has
    // to come after this loop.
    for (std::size_t at = k.from; at <= k.to; ++at) image[at] = save.bytes()[at];
  }
  save.set_bytes(0, image);
  save.fill_defaults();
  step = volume == 3 ? 0x1017 : 0x2017;
}

// Maps the message on show and the reply to the next step and request, and returns the request.
std::uint32_t SaveSys::answer(std::uint32_t yes) {
  const std::uint32_t message = step & 0xfff;
  const bool y = yes != 0;
  auto set = [&](std::uint32_t s, std::uint32_t r) {
    step = s;
    request = r;
    return r;
  };
  const std::uint32_t on_port = port == 0 ? 0 : 1;
  switch (message) {
    case 5: case 6: case 7: case 9: case 24: case 29: case 35: case 39:
    case 58: case 59: case 60: case 61: case 62: case 63:
      return set(0, 1);
    case 8: return set(0x2009, 1);
    case 10: return set(0x800b, 1);
    case 11: return y ? set(0x10020 + on_port, 14) : set(0, 1);
    case 17: return y ? set(4, 8) : set(1, 1);
    case 18: return y ? set(4, 9) : set(1, 1);
    case 30: return y ? set(4, 12) : set(1, 1);
    case 31: case 43: case 45: case 47: case 49: return y ? set(4, 13) : set(1, 1);
    case 34: case 38: return set(2, 1);
    // A no leaves both step and request unchanged, so the same message stays up.
    case 40: case 41: return y ? set(1, 1) : 1;
    case 42: case 44: case 46: case 48:
    case 50: case 52: case 54: case 56:
      // The question is always the next number: message 52 leads to 53, where a yes asks for the
      // save folder through request 15.
      return set(kQuestion + message + 1, 1);
    case 51: case 53: case 55: case 57: return y ? set(0x10024 + on_port, 15) : set(0, 1);
    default:
      step = 1;
      return 1;
  }
}

}  // namespace tovel::desktop
