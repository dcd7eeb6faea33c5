#pragma once
// The instructions that deliver the desktop's content through the save image: wallpapers,
// music, board posts, news, mails and desktop items. When an event is applied at once,
// mails arrive already read and posts already seen, the states the conditions accept.
#include <cstdint>

#include "tovel/event/host.h"
#include "tovel/event/state.h"
#include "tovel/event/vm/vm.h"
#include "tovel/event/vm/waits.h"

namespace tovel::event {
namespace desktop {

inline constexpr std::size_t kWallpapers = 8760, kMusic = 8772, kPictureWords = 3;
inline constexpr std::size_t kMailStates = 8804, kMailCount = 512;
inline constexpr std::size_t kNews = 10340, kNewsCount = 128;
inline constexpr std::size_t kBoard = 10468, kBoardCount = 6144, kBoardThread = 48;
inline constexpr std::size_t kSavedParty = 8752, kClearCount = 33834, kParody = 33835;
inline constexpr std::uint8_t kPosted = 1, kPosted7 = 7, kPostSeen = 3;
inline constexpr std::uint8_t kMailArrived = 1, kMailRead = 4;

inline std::int32_t board_index(std::int16_t thread, std::int16_t post) {
  return std::int32_t{thread} * static_cast<std::int32_t>(kBoardThread) + post;
}
inline std::uint8_t mail_state(const SaveData& s, std::int16_t mail) {
  return state::byte_in(s, kMailStates, kMailCount, mail).value_or(0);
}
// A mail's delivery: in a frame only a mail not yet received arrives; applied at once it
// arrives read. A mail removed and sent again takes its state back though its number is
// still listed; the list never holds a number twice.
inline void deliver(SaveData& s, int mode, std::int16_t mail) {
  if (mail < 0) return;
  if (mode != 1 && mail_state(s, mail) != 0) return;
  const std::uint8_t arrived = mode == 1 ? kMailRead : kMailArrived;
  state::write_byte_in(s, kMailStates, kMailCount, mail, arrived);
  s.put_mail(mail, arrived);
}
// A mail that only arrives while the clear count has not passed the event's hundred.
inline void deliver_by_volume(SaveData& s, int mode, std::uint32_t event, std::int16_t mail) {
  if (static_cast<std::int32_t>(event / 100) < s.i8_at(kClearCount)) return;
  deliver(s, mode, mail);
}

}  // namespace desktop

// Answers true while the block stays on the instruction.
template <class Host>
bool desktop_family(EventVm& vm, Host& host, int mode, std::uint32_t event, const ScriptInstruction& ins,
                    InstructionRun& run) {
  using namespace desktop;
  const auto w = [&](std::size_t j) { return static_cast<std::int16_t>(ins.words[j]); };
  SaveData& save = host.save;
  switch (ins.type) {
    case 102: state::set_bit(save, kWallpapers, kPictureWords, w(0)); return false;  // wallpaper_add
    case 103: state::set_bit(save, kMusic, kPictureWords, w(0)); return false;       // bgm_add
    case 104:    // bbs_post
    case 106: {  // bbs_post7
      const std::int32_t idx = board_index(w(0), w(1));
      const auto now = state::byte_in(save, kBoard, kBoardCount, idx);
      if (!now) return false;
      if (mode == 1) {
        state::write_byte_in(save, kBoard, kBoardCount, idx, kPostSeen);
      } else if (*now == 0) {
        state::write_byte_in(save, kBoard, kBoardCount, idx, ins.type == 104 ? kPosted : kPosted7);
      }
      return false;
    }
    case 105: state::write_byte_in(save, kBoard, kBoardCount, board_index(w(0), w(1)), 0); return false;  // bbs_remove
    case 111:  // news_add
      if (state::byte_in(save, kNews, kNewsCount, w(0)) == std::uint8_t{0}) state::write_byte_in(save, kNews, kNewsCount, w(0), 1);
      return false;
    case 112: state::write_byte_in(save, kNews, kNewsCount, w(0), 0); return false;  // news_remove
    case 107: deliver(save, mode, w(0)); return false;  // mail
    case 108:  // mail_vol
      if (mode == 2 && mail_state(save, w(0)) != 0) return false;
      deliver_by_volume(save, mode, event, w(0));
      return false;
    case 109:  // mail_member
      if (mode == 2 && mail_state(save, w(0)) != 0) return false;
      if (save.u32_at(kSavedParty) & (std::uint32_t{1} << (ins.words[1] & 31))) deliver_by_volume(save, mode, event, w(0));
      return false;
    case 110: state::write_byte_in(save, kMailStates, kMailCount, w(0), 0); return false;  // mail_remove
    case 166: {  // desktop_item
      const bool first_volume = vm.scripts && vm.scripts->volume() == 0;
      if (!first_volume && w(0) == 2 && save.u8_at(kParody) != 0) return false;
      if (mode == 2 && waits::announcement(vm, host, run, 0, DesktopTarget{DesktopTarget::DesktopItem{w(0), w(1)}})) {
        return true;
      }
      state::add_desktop_item(save, ins.words[0], w(1));
      return false;
    }
    case 167: host.moggle_mail(); return false;  // moggle_mail
    default: return false;
  }
}

}  // namespace tovel::event
