#pragma once
// Starting play somewhere other than the title: what a player would have after a new
// game. For now the button assignment an area gives a save that never had one.
namespace tovel {

class SaveData;

// A save whose button assignment is blank gets the console's default one; a save with
// any assignment of its own keeps it. The two menu words are not looked at when deciding,
// so a save that only set those still counts as blank.
void default_button_config(SaveData& save);

}  // namespace tovel
