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
  (void)store::decode_group<NewGame>(bytes, "fuzz's newgame", &store::read_group_record<NewGame>);
  (void)store::decode_group<DtMenu>(bytes, "fuzz's dtmenu", &store::read_group_record<DtMenu>);
  (void)store::decode_group<DesktopTables>(bytes, "fuzz's desktop", &store::read_group_record<DesktopTables>);
  (void)store::decode_group<Mail>(bytes, "fuzz's mail", &store::read_group_record<Mail>);
  (void)store::decode_group<Kanji>(bytes, "fuzz's kanji", &Kanji::read_checked);
  (void)store::decode_group<StaffRoll>(bytes, "fuzz's staffroll", &store::read_group_record<StaffRoll>);
  (void)store::decode_group<NameEntry>(bytes, "fuzz's nameentry", &store::read_group_record<NameEntry>);
  (void)store::decode_group<TopPage>(bytes, "fuzz's toppage", &store::read_group_record<TopPage>);
  (void)store::decode_group<Game>(bytes, "fuzz's game", &store::read_group_record<Game>);
  return 0;
}
