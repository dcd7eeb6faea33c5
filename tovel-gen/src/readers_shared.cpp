// The readers several groups share that follow a table of tables, a device path or a
// pattern of code.
#include <fmt/format.h>

#include <algorithm>

#include "tovel/gen/codescan.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/readers.h"

namespace tovel::manifest {

namespace {

using Read = std::expected<Value, std::string>;

constexpr std::uint32_t kClipTable = 0x005edeb0;  // gcmn `rtpcAnmTbl`
constexpr std::uint32_t kFileNames = 0x005ed900;  // gcmn `rtpcQrsName`
constexpr std::size_t kSevenClipType = 15;

// A failed translation and an address with no counterpart on the volume both come back as errors,
// so callers can use the result as a plain address.
std::expected<std::uint32_t, std::string> carry_gcmn(std::uint8_t volume, std::uint32_t address) {
  auto carried = locate::translate(volume, std::string_view("gcmn"), address);
  if (!carried) return std::unexpected(carried.error());
  if (!*carried) return std::unexpected(codescan::not_found(volume, address));
  return **carried;
}

constexpr bool is_lui(std::uint32_t w) { return (w & 0xFC000000u) == 0x3C000000u; }
constexpr bool is_addiu(std::uint32_t w) { return (w & 0xFC000000u) == 0x24000000u; }

// The address a lui/addiu pair on one register builds, when words a and a + 1 are one.
std::optional<std::uint32_t> pair_at(std::span<const std::uint32_t> w, std::size_t a,
                                     std::optional<std::uint32_t> reg = std::nullopt) {
  if (a + 1 >= w.size()) return std::nullopt;
  std::uint32_t hi = w[a], lo = w[a + 1];
  if (!is_lui(hi) || !is_addiu(lo)) return std::nullopt;
  std::uint32_t r = mips::rt(hi);
  if (mips::rs(lo) != r || mips::rt(lo) != r || (reg && r != *reg)) return std::nullopt;
  // The low half is signed, so it is added and not or-ed. For lui 0x005f and addiu 0xdeb0,
  // 0x005f0000 - 0x2150 gives 0x005edeb0.
  return (mips::imm(hi) << 16) + static_cast<std::uint32_t>(mips::simm(lo));
}

}  // namespace

// The clip table's length is not looked for: the null-ended list of file names runs parallel to
// it, and its size bounds the walk.
CustomReader read_text_groups() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    auto clips = carry_gcmn(h.volume, kClipTable);
    if (!clips) return std::unexpected(clips.error());
    auto names = carry_gcmn(h.volume, kFileNames);
    if (!names) return std::unexpected(names.error());
    auto files = layout::read(Layout::texts_to_null(), h, *names);
    if (!files) return files;
    const std::size_t n = files->as_list().size();
    Value::List groups;
    groups.reserve(n);
    for (std::size_t j = 0; j < n; ++j) {
      auto at = h->read_u32(*clips + static_cast<std::uint32_t>(4 * j));
      if (!at) return std::unexpected(at.error());
      std::uint32_t c = j == kSevenClipType ? 7 : 3;
      auto texts = layout::read(Layout::rows_fixed(Layout::opt_ptr(Layout::text()), c), h, *at);
      if (!texts) return texts;
      groups.push_back(std::move(*texts));
    }
    return Value::list(std::move(groups));
  });
}

// Drops all up to the first colon, then one leading backslash, and turns the other backslashes
// round: `dev:\DIR\A.BIN` becomes `DIR/A.BIN`. With no colon the whole text is kept.
std::expected<Value, std::string> read_disc_path(const ProgramHandle& h, std::uint32_t address) {
  auto text = layout::read(Layout::text(), h, address);
  if (!text) return text;
  const Value::Bytes& s = text->as_bytes();
  auto colon = std::find(s.begin(), s.end(), ':');
  Value::Bytes kept(colon == s.end() ? s.begin() : colon + 1, s.end());
  if (!kept.empty() && kept.front() == '\\') kept.erase(kept.begin());
  std::replace(kept.begin(), kept.end(), std::uint8_t{'\\'}, std::uint8_t{'/'});
  return Value::bytes(std::move(kept));
}

// Succeeds only if all three tables are found around the `lui $fp` at word i. find_gift_weigher
// wants exactly one match in the whole section, so loosening a test here can turn a good read into
// an error.
std::optional<GiftTables> match_gift_weigher(std::span<const std::uint32_t> w, std::size_t i) {
  constexpr std::uint32_t kFp = 30;
  constexpr std::uint32_t kStepFp = 0x27DE0010;  // addiu $fp, $fp, 16
  const std::size_t count = w.size();
  auto walked = pair_at(w, i, kFp);
  if (!walked) return std::nullopt;
  const std::size_t step_end = std::min(i + 400, count);
  bool steps = false;
  for (std::size_t k = i + 2; k < step_end && !steps; ++k) steps = w[k] == kStepFp;
  if (!steps) return std::nullopt;

  std::optional<std::uint32_t> shifted;
  const std::size_t shift_end = std::min(i + 40, count);
  for (std::size_t k = i + 2; k < shift_end && !shifted; ++k) {
    std::uint32_t word = w[k];
    // Opcode 0, shift amount 6 and function 0 make an `sll` by 6: 6 << 6 is 0x180. A shift with no
    // address pair in the three words after it is passed over and the search goes on.
    if (word < 1 || word > 0x03FFFFFFu || (word & 0x7FFu) != 0x180u) continue;
    for (std::size_t d = 1; d <= 3 && !shifted; ++d) shifted = pair_at(w, k + d);
  }
  if (!shifted) return std::nullopt;

  // The added 1 keeps j - 1 from wrapping and lets the unsigned loop end. With i = 10, low is 1
  // and the last pair tried starts at word 0; with i = 30 it starts at word 6.
  const std::size_t low = (i >= 24 ? i - 24 : 0) + 1;
  for (std::size_t j = i; j >= low; --j) {
    // Matches an `addu` whose destination is $a0, from whatever sources; the table's pair must be
    // the two words just before it.
    if (j + 1 >= count || (w[j + 1] & 0xFC00F83Fu) != 0x00002021u) continue;
    if (auto argument = pair_at(w, j - 1)) return GiftTables{*shifted, *walked, *argument};
  }
  return std::nullopt;
}

}  // namespace tovel::manifest
