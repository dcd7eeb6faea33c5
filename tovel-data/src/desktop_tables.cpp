/*
 * Gives the rest of the program typed access to the desktop's tables. Each accessor names a group
 * and the function that reads it, and leaves finding or loading the record to the shared store;
 * the plain form takes a volume, the _current form leaves the choice to the store. Kanji is the
 * one group here read through an extra check.
 */
#include "tovel/data/desktop_tables.h"

#include <fmt/format.h>

#include "tovel/data/store.h"

#include "group_record.h"

namespace tovel {

Kanji Kanji::read_checked(store::TableReader& r) {
  // The colour count is tested only while the reader has not stopped, so a read that ended early
  // is not also blamed for a short colour table.
  Kanji k = read(r);
  if (!r.stopped() && k.sprite_color_table.size() != kSpriteColours)
    r.fail(fmt::format("kanji: sprite_color_table has {} colours, wants {}", k.sprite_color_table.size(),
                       kSpriteColours));
  return k;
}

}  // namespace tovel

namespace tovel::store {

const DtMenu& dtmenu(Volume volume) { return instance().group<DtMenu>(volume, Group::DtMenu, &DtMenu::read); }
const DtMenu& dtmenu_current() { return instance().current<DtMenu>(Group::DtMenu, &DtMenu::read); }
// Hands a failure back as text, for callers that want to deal with it themselves.
std::expected<const DtMenu*, std::string> dtmenu_checked(Volume volume) {
  return instance().group_checked<DtMenu>(volume, Group::DtMenu, &DtMenu::read);
}
// Both kanji accessors must pass read_checked, or the colour count would go untested on one of the
// two ways in.
const Kanji& kanji(Volume volume) { return instance().group<Kanji>(volume, Group::Kanji, &Kanji::read_checked); }
const Kanji& kanji_current() { return instance().current<Kanji>(Group::Kanji, &Kanji::read_checked); }
const NameEntry& nameentry(Volume volume) {
  return instance().group<NameEntry>(volume, Group::NameEntry, &NameEntry::read);
}
const NameEntry& nameentry_current() { return instance().current<NameEntry>(Group::NameEntry, &NameEntry::read); }
const Game& game(Volume volume) { return instance().group<Game>(volume, Group::Game, &Game::read); }
const DesktopTables& desktop(Volume volume) {
  return instance().group<DesktopTables>(volume, Group::Desktop, &DesktopTables::read);
}
const DesktopTables& desktop_current() {
  return instance().current<DesktopTables>(Group::Desktop, &DesktopTables::read);
}
const StaffRoll& staffroll(Volume volume) {
  return instance().group<StaffRoll>(volume, Group::StaffRoll, &StaffRoll::read);
}
const TopPage& toppage(Volume volume) { return instance().group<TopPage>(volume, Group::TopPage, &TopPage::read); }
const Mail& mail(Volume volume) { return instance().group<Mail>(volume, Group::Mail, &Mail::read); }
const TopPage& toppage_current() { return instance().current<TopPage>(Group::TopPage, &TopPage::read); }

// These instantiate the group readers in this file, so other files can link against them without
// instantiating the template themselves.
template DesktopTables read_group_record<DesktopTables>(TableReader&);
template DtMenu read_group_record<DtMenu>(TableReader&);
template Game read_group_record<Game>(TableReader&);
template Kanji read_group_record<Kanji>(TableReader&);
template Mail read_group_record<Mail>(TableReader&);
template NameEntry read_group_record<NameEntry>(TableReader&);
template StaffRoll read_group_record<StaffRoll>(TableReader&);
template TopPage read_group_record<TopPage>(TableReader&);

}  // namespace tovel::store
