/*
 * Builds the card for a reference, either from a fixed-size record in the save image or from a row
 * of the NPC table. pc_card() picks the way from the source's kind: 2 gives no card, an odd kind
 * reads the save, another even kind reads the table. A source for a different reference, a missing
 * save or an index out of range ends in an empty result, so callers must check it.
 */
#include "tovel/fieldui/pc_card.h"

#include <atomic>

#include "tovel/data/battle_rows.h"
#include "tovel/data/error.h"
#include "tovel/data/log.h"
#include "tovel/data/sjis.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/frame.h"

namespace tovel::fieldui {

namespace {

constexpr log::Target kCardLog{"tovel_fieldui::pc_card"};
constexpr std::size_t kMemberSize = 220;
constexpr std::size_t kFirstMembers = 29832, kLaterMembers = 31340;
constexpr std::int32_t kLaterFrom = 18, kLastMember = 21;

}  // namespace

std::optional<PcCard> pc_member_card(std::span<const std::uint8_t> save, std::int32_t member) {
  const std::int32_t n = member < 0 ? 0 : member;
  // Both blocks are indexed by the full member number, not from the block's first member: member
  // 17 is at 29832 + 3740 = 33572, member 18 at 31340 + 3960 = 35300.
  const std::size_t at = (n < kLaterFrom ? kFirstMembers : kLaterMembers) + kMemberSize * static_cast<std::size_t>(n);
  // From member 22 on the later block's record lies past the image: no card, not a crash.
  if (n > kLastMember || at + kMemberSize > save.size()) {
    // The atomic exchange lets one call through, so a card asked for again and again logs a single
    // warning per run.
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) kCardLog.warn("pc_card: member {} has no record in the save image", member);
    return std::nullopt;
  }
  PcCard card;
  // The check above covers all 220 bytes and the furthest read ends at byte 36, so value() has a
  // result here.
  card.a = read_u32_at(save, at + 8).value();
  card.b = read_u32_at(save, at + 20).value();
  card.c = read_u32_at(save, at + 32).value();
  card.d = read_u16_at(save, at + 12).value();
  card.e = read_u16_at(save, at + 14).value();
  card.f = read_u16_at(save, at + 16).value();
  return card;
}

std::optional<PcCard> pc_table_card(std::span<const qrNpcTable> rows, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) return std::nullopt;
  const qrNpcTable& row = rows[static_cast<std::size_t>(index)];
  PcCard card;
  // A row without e0 leaves the card's name as it was constructed.
  if (row.e0) card.name = sjis::encode(*row.e0);
  card.a = row.e4, card.b = row.e5;
  card.c = static_cast<std::uint32_t>(row.e6);
  card.d = row.e7, card.e = row.e8, card.f = row.e9;
  return card;
}

std::optional<PcCard> pc_card(const PcSource& source, const FieldUiFrame& frame, std::int32_t reference,
                              std::span<const qrNpcTable> rows) {
  if (source.kind == 2 || source.reference != reference) return std::nullopt;
  if (source.kind & 1) {
    if (!frame.context || !frame.context->save) return std::nullopt;
    std::optional<PcCard> card = pc_member_card(frame.context->save->bytes(), source.index);
    // pc_member_card() reads a negative index as member 0, so those get the player's character
    // name too. For later members the name is not filled in here.
    if (card && source.index <= 0) card->name = desktop::PlayerNames::from_save(*frame.context).character_name;
    return card;
  }
  const HostInput& w = frame.world;
  // The host's substitute counts only for this very reference; its index then replaces the
  // source's row and passes the same range check.
  const bool substituted = w.substitute && w.substitute_reference == reference;
  return pc_table_card(rows, substituted ? w.substitute_index : source.index);
}

}  // namespace tovel::fieldui
