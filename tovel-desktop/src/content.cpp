/*
 * Turns rows of the mail and wallpaper tables into entries whose shown text is Shift-JIS bytes,
 * and builds the desktop's viewports. The overloads that take a Volume fetch its tables and pass
 * them to the ones that take tables. Row numbers go through `clamped_row`, so a number past the
 * end shows the last row, while an empty table is fatal.
 */
#include "tovel/desktop/content.h"

#include <algorithm>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/sjis.h"

namespace tovel::desktop {
namespace {

ByteString encode_text(const std::optional<std::string_view>& text) {
  return text ? sjis::encode(*text) : ByteString{};
}

// Keeps the bytes as they are, unlike `encode_text`; the wallpaper's file and animation names go
// this way.
ByteString copy_bytes(const std::optional<std::string_view>& text) {
  return text ? ByteString(text->begin(), text->end()) : ByteString{};
}

std::vector<ByteString> encode_lines(const std::vector<std::string_view>& lines) {
  return sjis_encode_list(lines);
}

// The last row for an index past the table; an empty table is a fault of the data.
template <class Row>
const Row& clamped_row(const std::vector<Row>& rows, std::uint64_t index, std::string_view table) {
  // Must come before the clamp: with no rows, size() - 1 would wrap to a huge index.
  if (rows.empty()) fatal(fmt::format("{} is empty: the desktop needs at least one row", table));
  // With 5 rows, index 3 gives row 3 and index 9 gives row 4.
  return rows[static_cast<std::size_t>(std::min<std::uint64_t>(index, rows.size() - 1))];
}

}  // namespace

MailReply mail_reply(const Mail& tables, std::uint64_t row, bool parody) {
  const auto& post =
      clamped_row(parody ? tables.remails_parody : tables.remails, row, parody ? "Mail.remails_parody" : "Mail.remails");
  MailReply out;
  out.author = encode_text(post.author);
  out.time = encode_text(post.time);
  out.lines = encode_lines(post.lines);
  out.number = post.no;
  return out;
}

MailReply mail_reply(Volume volume, std::uint64_t row, bool parody) {
  return mail_reply(store::mail(volume), row, parody);
}

MailEntry mail_entry(const Mail& tables, std::uint64_t id, bool parody) {
  const auto& mails = parody ? tables.mails_parody : tables.mails;
  const auto& replies = parody ? tables.replies_parody : tables.replies;
  const MailRow& row = clamped_row(mails, id, parody ? "Mail.mails_parody" : "Mail.mails");
  // The replies must match the row really used, not `id`, which may lie past the end. The position
  // is therefore taken from the clamped row's address.
  const std::size_t r = static_cast<std::size_t>(&row - mails.data());
  if (r >= replies.size())
    fatal(fmt::format("{} has {} rows: mail row {} has no replies row", parody ? "Mail.replies_parody" : "Mail.replies",
                      replies.size(), r));
  MailEntry out;
  out.subject = encode_text(row.from);
  out.sender = encode_text(row.subject);
  out.lines = encode_lines(row.sentence);
  const MailReplies& pair = replies[r];
  // The cast keeps sixteen bits, so -1 turns into 65535, which `mail_reply` clamps like any other
  // row number. An absent value leaves the reply unset.
  if (pair.first) out.first_reply = mail_reply(tables, static_cast<std::uint16_t>(*pair.first), parody);
  if (pair.second) out.second_reply = mail_reply(tables, static_cast<std::uint16_t>(*pair.second), parody);
  out.number = row.id;
  out.values = {row.date, row.flag, row.kind};
  return out;
}

MailEntry mail_entry(Volume volume, std::uint64_t id, bool parody) {
  return mail_entry(store::mail(volume), id, parody);
}

WallEntry wallpaper_entry(const DesktopTables& tables, std::uint64_t index) {
  const WallRow& row = clamped_row(tables.walls, index, "Desktop.walls");
  WallEntry out;
  out.title = encode_text(row.title);
  out.file = copy_bytes(row.file);
  out.animation = copy_bytes(row.thumb);
  // Shows at most two lines of the comment; a missing line stays empty.
  if (row.comment) {
    if (!row.comment->empty()) out.first_line = sjis::encode((*row.comment)[0]);
    if (row.comment->size() > 1) out.second_line = sjis::encode((*row.comment)[1]);
  }
  out.number = row.category;
  return out;
}

WallEntry wallpaper_entry(Volume volume, std::uint64_t index) { return wallpaper_entry(store::desktop(volume), index); }

// Gives one result per text in the same order, so empty texts keep their place.
std::vector<std::vector<std::uint8_t>> sjis_encode_list(std::span<const std::string_view> texts) {
  std::vector<std::vector<std::uint8_t>> out;
  out.reserve(texts.size());
  for (std::string_view t : texts) out.push_back(sjis::encode(t));
  return out;
}

std::array<Viewport, 3> desktop_viewports() {
  // The second and third viewports start out as the same window.
  const Viewport window = Viewport::make(90, 270, 224, 80, 1, kWindowScaleY);
  return {Viewport::make(0, 0, 512, 384, 1, 1), window, window};
}

Viewport viewport_from_rect(const DesktopRect& rect) {
  return Viewport::make(rect.x, rect.y, rect.width, rect.height, 1, kWindowScaleY);
}

}  // namespace tovel::desktop
