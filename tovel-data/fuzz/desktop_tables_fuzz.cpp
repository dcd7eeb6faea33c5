// Decodes arbitrary bytes as the nine table files of the desktop's and the text drawer's
// groups through the store's checked loader: a record or a message, never a crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovel/data/desktop_tables.h"
#include "tovel/data/newgame.h"
#include "tovel/data/store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel;
  const std::vector<std::uint8_t> bytes(data, data + size);
  (void)store::decode_group<NewGame>(bytes, "fuzz's newgame", &NewGame::read);
  (void)store::decode_group<DtMenu>(bytes, "fuzz's dtmenu", &DtMenu::read);
  (void)store::decode_group<DesktopTables>(bytes, "fuzz's desktop", &DesktopTables::read);
  (void)store::decode_group<Mail>(bytes, "fuzz's mail", &Mail::read);
  (void)store::decode_group<Kanji>(bytes, "fuzz's kanji", &Kanji::read_checked);
  (void)store::decode_group<StaffRoll>(bytes, "fuzz's staffroll", &StaffRoll::read);
  (void)store::decode_group<NameEntry>(bytes, "fuzz's nameentry", &NameEntry::read);
  (void)store::decode_group<TopPage>(bytes, "fuzz's toppage", &TopPage::read);
  (void)store::decode_group<Game>(bytes, "fuzz's game", &Game::read);
  return 0;
}
