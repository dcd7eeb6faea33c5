#pragma once
// The desktop's Shift-JIS forms of table texts and its standard viewports, and the records
// the desktop screens own for one mail, one reply and one wallpaper, read from the
// volume's Mail and Desktop groups.
//
// The groups' rows name their members in the table store's words; the records take them
// by their places among the members of each type:
//   - a mail row (`MailRow`): its two texts `from` and `subject` are the entry's first and
//     second texts (`MailEntry::subject`, `MailEntry::sender`); `sentence` its lines; of its
//     four numbers, `id` is the mail number and `date`, `flag`, `kind` the kind (1: the
//     mail takes a reply), the read value and the photo number (`MailEntry::values`);
//   - a reply row (`BoardPost`): `author` and `time` its two texts, `lines`, `no` its value;
//   - a mail's replies (`MailReplies`): a present `first` (`second`) is the row of its
//     first (second) reply;
//   - a wallpaper row (`WallRow`): `title`; `file` the QRS file; `thumb` the animation in
//     it; the first two lines of `comment`; `category` its number.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tovel/data/desktop_tables.h"
#include "tovel/data/volume.h"
#include "tovel/desktop/desktop_mail.h"
#include "tovel/desktop/view.h"

namespace tovel::desktop {

// The window scale that maps the 448-line window space onto the 384-line design space;
// its bits are those of the single-precision value the screens compute with.
inline constexpr float kWindowScaleY = 0.85714287f;

// A wallpaper of the access screen: Shift-JIS texts, the file and animation names as
// the table holds them; an absent text is empty.
struct WallEntry {
  ByteString title, file, animation, first_line, second_line;
  std::int32_t number = 0;
  bool operator==(const WallEntry&) const = default;
};

// The mail of row min(id, rows - 1) of the mode's mails (Parody Mode's with `parody`),
// with the replies its replies row names. An empty mails table, or a replies table
// without that row, stops the process naming the table.
MailEntry mail_entry(const Mail& tables, std::uint64_t id, bool parody);
MailEntry mail_entry(Volume volume, std::uint64_t id, bool parody);
// The reply of row min(row, rows - 1) of the mode's replies; an empty table stops.
MailReply mail_reply(const Mail& tables, std::uint64_t row, bool parody);
MailReply mail_reply(Volume volume, std::uint64_t row, bool parody);
// The wallpaper of row min(index, rows - 1); an empty walls table stops.
WallEntry wallpaper_entry(const DesktopTables& tables, std::uint64_t index);
WallEntry wallpaper_entry(Volume volume, std::uint64_t index);

// Each text encoded, in order.
std::vector<std::vector<std::uint8_t>> sjis_encode_list(std::span<const std::string_view> texts);

// The main viewport (the whole design space), the window viewport and the fixed message
// viewport (both at 90, 270, 224 x 80 in the window scale); the screens change the first two.
std::array<Viewport, 3> desktop_viewports();

// A rectangle as the desktop's tables give it: x, y, then height before width.
struct DesktopRect {
  float x = 0, y = 0, height = 0, width = 0;
};
Viewport viewport_from_rect(const DesktopRect& rect);

}  // namespace tovel::desktop
