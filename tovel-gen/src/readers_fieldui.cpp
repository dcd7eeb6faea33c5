// The field UI group's readers that follow a pointer they carry, a seam's answer or the
// one routine that weighs a gift: the breeder's rows, the Flag Race's tables, the gift
// tables, the Moggle Flute's help and the voice groups.
#include <fmt/format.h>

#include "fieldui_code.h"
#include "tovel/data/bytes.h"
#include "tovel/data/volume.h"
#include "tovel/gen/fieldui.h"
#include "tovel/gen/seams.h"

namespace tovel::manifest {

namespace {

using Read = std::expected<Value, std::string>;

constexpr std::uint32_t kBreederMenuStr = 0x00377e24;      // gcmn
constexpr std::uint32_t kMoggleCallWarn = 0x00377e7c;      // gcmn `mogglesuCallWarnStr`
constexpr std::uint32_t kMoggleFluteMenu = 0x0052f980;     // gcmn
constexpr std::uint32_t kCheckVoiceGroup = 0x0017fff0;     // main `qrCheckVoiceGrp`
constexpr std::uint32_t kVoiceCases = 17;                  // ids 141 to 157
using mips::kGp, mips::kOpLw;

CustomReader at_race_getter(Layout (*layout)(), bool moggles) {
  return CustomReader([layout, moggles](const ProgramHandle& h) -> Read {
    auto getters = find_race_getters(h);
    if (!getters) return std::unexpected(getters.error());
    return layout::read(layout(), h, moggles ? getters->moggles : getters->ranks);
  });
}

CustomReader at_gift_table(Layout (*layout)(), std::uint32_t GiftTables::*table) {
  return CustomReader([layout, table](const ProgramHandle& h) -> Read {
    auto tables = find_gift_weigher(h);
    if (!tables) return std::unexpected(tables.error());
    return layout::read(layout(), h, (*tables).*table);
  });
}

}  // namespace

CustomReader read_breeder_rows() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    auto at = codescan::carry(h, kBreederMenuStr);
    if (!at) return std::unexpected(at.error());
    // From Gleamrot on the breeder adds the Flag Race and its Rankings.
    return layout::read(Layout::ptr(form::PackedTexts{h.volume == 0 ? 3u : 5u}), h, *at);
  });
}

std::expected<RaceGetters, std::string> find_race_getters(const ProgramHandle& h) {
  auto answer = seam::find(kRaceGetterSeam, h.volume);
  if (!answer) {
    const std::string vol(Volume::from_index(h.volume).upper());
    if (answer.error() == fmt::format("{}: {} is not ported yet", vol, kRaceGetterSeam))
      return std::unexpected(fmt::format("{}: the Flag Race getter scan is not ported yet", vol));
    return std::unexpected(answer.error());
  }
  if (answer->size() != 2) return std::unexpected(fmt::format("{} Flag Race getters, want two", answer->size()));
  return RaceGetters{(*answer)[0], (*answer)[1]};
}

CustomReader read_race_ranks() { return at_race_getter(&race_ranks, false); }
CustomReader read_race_moggles() { return at_race_getter(&race_moggles, true); }

std::expected<GiftTables, std::string> find_gift_weigher(std::span<const std::uint32_t> words) {
  std::optional<GiftTables> first;
  std::size_t found = 0;
  // The routine begins with `lui $fp`: only those words are worth the whole match.
  constexpr std::uint32_t kLuiFp = (mips::kOpLui << 26) | (30u << 16), kLuiRt = 0xFC1F0000u;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if ((words[i] & kLuiRt) != kLuiFp) continue;
    if (auto m = match_gift_weigher(words, i)) {
      if (found++ == 0) first = *m;
    }
  }
  if (found != 1) return std::unexpected(fmt::format("{} places weigh a gift, want one", found));
  return *first;
}

std::expected<GiftTables, std::string> find_gift_weigher(const ProgramHandle& h) {
  auto code = h->section_bytes(h->main_section());
  std::vector<std::uint32_t> words;
  if (code) {
    words.resize(code->size() / 4);
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = le::u32(code->data() + 4 * i);
  }
  return find_gift_weigher(words);
}

// The wanted gifts are indexed by the member shifted by 6 (64 bytes a member), the bands
// walked 16 bytes at a time, and the rates handed to the trade's weigher in $a0.
CustomReader read_gift_wants() { return at_gift_table(&gift_wants, &GiftTables::shifted); }
CustomReader read_gift_bands() { return at_gift_table(&gift_bands, &GiftTables::walked); }
CustomReader read_gift_rates() { return at_gift_table(&gift_rates, &GiftTables::argument); }

CustomReader read_moggle_select() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    const auto gp = h->gp();
    if (!gp) return std::unexpected(std::string("no $gp"));
    auto warn = codescan::carry(h, kMoggleCallWarn);
    if (!warn) return std::unexpected(warn.error());
    auto menu = fieldui::function_words(h, kMoggleFluteMenu);
    if (!menu) return std::unexpected(menu.error());
    // From Gleamrot on the flute's menu reads the word after the warning: the pointer to
    // its list's help.
    const std::uint32_t word = *warn + 4;
    for (std::uint32_t w : menu->words) {
      if (mips::opcode(w) != kOpLw || mips::rs(w) != kGp) continue;
      if (*gp + static_cast<std::uint32_t>(mips::simm(w)) == word)
        return layout::read(Layout::ptr(form::PackedTexts{2}), h, word);
    }
    return Value::none();
  });
}

CustomReader read_voice_groups() {
  return CustomReader([](const ProgramHandle& h) -> Read {
    auto function = codescan::carry(h, kCheckVoiceGroup);
    if (!function) return std::unexpected(function.error());
    // sltiu on the case count, then the jump table's address built by the 5th and 6th.
    auto head = codescan::words(h, *function, 6);
    if (!head) return std::unexpected(head.error());
    const std::uint32_t cases = mips::imm((*head)[1]);
    if (cases != kVoiceCases)
      return std::unexpected(fmt::format("qrCheckVoiceGrp at 0x{:08x} has {} cases", *function, cases));
    const std::uint32_t table = (mips::imm((*head)[4]) << 16) + static_cast<std::uint32_t>(mips::simm((*head)[5]));
    auto groups_of = codescan::case_constants(h, table, cases, -1);
    if (!groups_of) return std::unexpected(groups_of.error());
    Value::List groups;
    for (std::int32_t g : *groups_of) groups.push_back(Value::integer(g));
    return Value::list(std::move(groups));
  });
}

}  // namespace tovel::manifest
