// Random state operations on one image: none may write outside the image, and none may
// change a byte outside the fields it owns.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host_kit.h"
#include "tovel/event/state.h"

namespace tovel::event {
namespace {

// Byte offsets into the image, half open: `end` is the first byte no longer owned.
struct Range {
  std::size_t begin, end;
};
using Ranges = std::vector<Range>;

class Draw {
 public:
  explicit Draw(std::uint32_t seed) : rng_(seed) {}
  // Mostly small values around the meaningful ones, now and then an extreme.
  std::int32_t around(std::int32_t lo, std::int32_t hi) {
    if (pick(16) == 0) {
      constexpr std::int32_t kEdges[] = {INT_MIN, -32768, -1, 0, 32767, 65535, INT_MAX};
      return kEdges[pick(std::size(kEdges))];
    }
    return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng_);
  }
  // The cast wraps the edges of `around` into 16 bits: 65535 and INT_MAX become -1, INT_MIN
  // becomes 0 and -32768 stays.
  std::int16_t i16(std::int32_t lo, std::int32_t hi) { return static_cast<std::int16_t>(around(lo, hi)); }
  // A negative draw becomes a huge index, -1 giving 4294967295, which exercises the upper bound
  // checks.
  std::uint32_t u32(std::int32_t lo, std::int32_t hi) { return static_cast<std::uint32_t>(around(lo, hi)); }
  // `n` must be at least 1: with 0 the upper bound would wrap to the largest size_t.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  std::uint64_t bits() { return rng_(); }

 private:
  std::mt19937 rng_;
};

// Member 0 with kind 15 owns the 320 bytes of key items; any other pair owns the member's 160-byte
// list, whatever the kind. A member without a list owns nothing, so every byte an operation then
// changes counts as stray.
Ranges inventory(std::int32_t member, std::int32_t kind) {
  if (member == 0 && kind == 15) return {{state::kKeyItems, state::kKeyItems + 320}};
  const auto list = member >= 0 && member <= state::kLastMember ? items::character_list(member) : std::nullopt;
  if (!list) return {};
  return {{list->offset, list->offset + 160}};
}

// A valid list owns two separate pieces, its 20-byte set and its 128-byte history: list 1 owns 20
// to 40 and 128 to 256 past the two bases. A list number past the limit owns nothing.
Ranges recent(std::uint32_t list) {
  if (list >= state::kRecentLists) return {};
  return {{state::kRecentSets + 20 * list, state::kRecentSets + 20 * list + 20},
          {state::kRecentHistories + 128 * list, state::kRecentHistories + 128 * list + 128}};
}

Ranges event_word(std::uint32_t n) {
  if (n >= state::kEventWords) return {};
  return {{SaveData::kWords64 + 8 * n, SaveData::kWords64 + 8 * n + 8}};
}

Ranges record_field(std::uint32_t member, std::size_t field, std::size_t width) {
  // The bound is tested while the number is still unsigned, so a huge one cannot turn into a
  // negative member in the cast.
  const auto at = member <= 20 ? state::record_offset(static_cast<std::int32_t>(member)) : std::nullopt;
  if (!at) return {};
  return {{*at + field, *at + field + width}};
}

// An array that lies inside the image, by base and element count.
struct Array {
  std::size_t base, count;
};
Array array(Draw& d, std::size_t width) {
  const std::size_t count = d.pick(64);
  // The base is drawn after the count so that the array always ends inside the image: 63 elements
  // of width 4 take 252 bytes, leaving bases up to kSize - 252. The + 1 is there because pick
  // excludes its argument.
  return {d.pick(SaveData::kSize - count * width + 1), count};
}

// One random operation: runs it and answers the ranges it may change.
Ranges one_operation(SaveData& s, Draw& d) {
  switch (d.pick(20)) {
    case 0: {
      const auto m = d.i16(-3, 25), k = d.i16(-2, 17), id = d.i16(-5, 330), n = d.i16(-120, 120);
      state::add_item(s, m, k, id, n);
      return inventory(m, k);
    }
    case 1: {
      const auto m = d.i16(-3, 25), k = d.i16(-2, 17), id = d.i16(-5, 330), n = d.i16(-120, 120);
      state::take_item(s, m, k, id, n);
      return inventory(m, k);
    }
    case 2: {
      const auto m = d.i16(-3, 25);
      state::learn_skill(s, m, d.i16(-10, 320));
      const auto at = state::skills_offset(m);
      return at ? Ranges{{*at, *at + 40}} : Ranges{};
    }
    case 3: {
      const auto list = d.u32(0, 7);
      state::mark_recent(s, list, d.around(-5, 200));
      return recent(list);
    }
    case 4: {
      const auto m = d.u32(0, 25);
      state::add_member_points(s, m, d.i16(-2000, 2000), d.u32(0, 7));
      return record_field(m, 218, 2);
    }
    case 5: {
      const auto m = d.u32(0, 25);
      state::set_gold(s, m, static_cast<std::uint32_t>(d.bits()));
      return record_field(m, 20, 4);
    }
    case 6:
    case 7: {
      const Quad q{d.i16(-3, 3), d.i16(-3, 3), d.i16(-3, 3), d.i16(-3, 3)};
      d.pick(2) ? state::add_quad(s, q) : state::remove_quad(s, q);
      return {{state::kQuads, state::kQuads + 128}};
    }
    case 8: {
      const auto n = d.u32(0, 600);
      state::set_event_word(s, n, d.bits());
      return event_word(n);
    }
    case 9: {
      const auto n = d.u32(0, 600);
      state::set_flag_bits(s, n, d.pick(4) ? d.pick(70) : d.bits());
      return event_word(n);
    }
    case 10: {
      const auto n = d.u32(0, 600);
      state::set_flag_bit(s, n, d.u32(-5, 200));
      return event_word(n);
    }
    case 11:
      state::add_member(s, static_cast<std::uint8_t>(d.bits()));
      return {{state::kAddressBook, state::kAddressBook + 4}, {state::kExperienceMembers, state::kExperienceMembers + 4}};
    case 12: {
      const auto kind = static_cast<std::uint16_t>(d.around(0, 5));
      state::add_desktop_item(s, kind, d.i16(-5, 200));
      if (kind >= 3) return {};
      // The range runs from the kind's first slot to the end of the block, so it covers the slots
      // of the kinds after it too.
      return {{state::kDesktopItems + 12 * kind, SaveData::kBlockSize}};
    }
    case 13:
      state::deliver_mail(s, d.pick(2) == 0, d.i16(-5, 520));
      return {{SaveData::kMailStates, SaveData::kMailOrder + 1024}};
    case 14: {
      std::optional<StoryAreaEntry> entry;
      if (d.pick(3)) {
        entry.emplace();
        for (auto& w : entry->words) {
          if (d.pick(4)) w = d.around(-40, 500);
        }
        entry->server = d.around(-1, 6);
      }
      state::add_story_area(s, d.i16(-5, 200), entry);
      // Without an entry the list is 0. A server of -1 becomes a huge unsigned number, for which
      // `recent` answers no range, leaving only the keywords.
      Ranges r = recent(static_cast<std::uint32_t>(entry ? entry->server : 0));
      r.push_back({state::kKnownKeywords, state::kKnownKeywords + 60});
      return r;
    }
    case 15:
    case 16: {
      const Array a = array(d, 4);
      // An array has at most 63 words, 2016 bits, so this span reaches past both ends; such bits
      // must not touch the neighbouring bytes.
      const auto bit = d.around(-40, 2100);
      d.pick(2) ? state::set_bit(s, a.base, a.count, bit) : state::clear_bit(s, a.base, a.count, bit);
      return {{a.base, a.base + 4 * a.count}};
    }
    case 17: {
      const Array a = array(d, 1);
      state::write_byte_in(s, a.base, a.count, d.around(-3, 70), static_cast<std::uint8_t>(d.bits()));
      return {{a.base, a.base + a.count}};
    }
    case 18: {
      const Array a = array(d, 4);
      state::write_u32_in(s, a.base, a.count, d.around(-3, 70), static_cast<std::uint32_t>(d.bits()));
      return {{a.base, a.base + 4 * a.count}};
    }
    default: {
      // Reads change nothing.
      const auto m = d.i16(-3, 25);
      (void)state::item_count_test(s, m, d.i16(-2, 17), d.i16(-5, 330), d.i16(-3, 100), d.u32(0, 5) & 0xFFFF,
                                   d.u32(0, 5) & 0xFFFF);
      (void)state::inventory_slots(s, m, d.pick(50));
      (void)state::member_points(s, d.u32(0, 25));
      (void)state::gold(s, d.u32(0, 25));
      (void)state::event_word(s, d.u32(0, 600));
      const Array a = array(d, 4);
      (void)state::u32_in(s, a.base, a.count, d.around(-3, 70));
      (void)state::byte_in(s, a.base, a.count, d.around(-3, 70));
      return {};
    }
  }
}

// The first byte an operation changed outside its ranges, or none.
// The first byte an operation changed outside its ranges, or none. The gaps between the
// ranges are compared whole, which keeps a sanitized run short.
std::optional<std::size_t> stray_write(ByteView a, ByteView b, Ranges owned) {
  // Sorting lets one pass visit the gaps in order. With ranges 8 to 12 and 10 to 20, bytes 0 to 7
  // are compared, the overlap is skipped, and the check resumes at 20.
  std::ranges::sort(owned, {}, &Range::begin);
  std::size_t from = 0;
  // An empty range at the very end closes the last gap, so the bytes after the final owned range
  // are compared as well.
  owned.push_back({a.size(), a.size()});
  for (const Range& r : owned) {
    if (r.begin > from && std::memcmp(a.data() + from, b.data() + from, r.begin - from) != 0) {
      for (std::size_t i = from;; ++i) {
        if (a[i] != b[i]) return i;
      }
    }
    // The larger of the two, because a range can end inside an earlier, longer one; `from` must
    // not move back into owned bytes.
    from = std::max(from, r.end);
  }
  return std::nullopt;
}

TEST(EventStateProperty, NoOperationWritesOutsideItsFields) {
  // In a child, so the thousands of warnings of dropped items go to a file rather than the
  // test's output; a fault or a stray write there ends the child with its reason.
  const std::string text = testkit::stderr_of_child("property.txt", [] {
    Draw d(0x86u);
    SaveData s = SaveData::zeroed();
    // The offset is held at kSize - 8 at the end, so the last eight-byte write stays inside the
    // image whatever the size's remainder.
    for (std::size_t i = 0; i < SaveData::kSize; i += 8) s.set_u64(i < SaveData::kSize - 8 ? i : SaveData::kSize - 8, d.bits());
    std::vector<std::uint8_t> before(SaveData::kSize);
    for (int step = 0; step < 5000; ++step) {
      // A new snapshot before each step pins a stray change to the operation that made it.
      std::ranges::copy(s.bytes(), before.begin());
      const Ranges owned = one_operation(s, d);
      if (const auto at = stray_write(before, s.bytes(), owned)) {
        fmt::print(stderr, "STRAY: step {} changed byte {}\n", step, *at);
        // _Exit runs no cleanup and need not flush streams, so the message is flushed first.
        std::fflush(stderr);
        std::_Exit(1);
      }
    }
    fmt::print(stderr, "DONE\n");
  });
  EXPECT_EQ(text.find("STRAY"), std::string::npos) << text.substr(text.find("STRAY") == std::string::npos ? 0 : text.find("STRAY"));
  // The child prints DONE only after all 5000 steps, so its absence means the run ended early,
  // even with no STRAY line.
  ASSERT_NE(text.find("DONE\n"), std::string::npos) << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
}

}  // namespace
}  // namespace tovel::event
