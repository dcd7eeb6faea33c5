// The console rows of the voice and book records: a message's voice, and the record
// books' rewards and reward thresholds. Only their kinds are known, so they are named by
// their place.
#include "console_rows_parts.h"

namespace tovel::store {

void add_voice_book_rows(std::vector<ConsoleRow>& r) {
  r.push_back({"VOICE_DATA", {{{}, 0, "i32"}, {{}, 4, "i32"}}});
  // A reward in the order given: its kind (1 music, 2 a wallpaper, 4 a movie) and number.
  r.push_back({"BOOKITEMDATA", {{{}, 0, "i32"}, {{}, 4, "i32"}}});
  // A book's reward row: the threshold first, -1 ending a book's table.
  r.push_back({"BOOKITEM", {{{}, 0, "i32"}, {{}, 4, "i32"}, {{}, 8, "i32"}}});
}

}  // namespace tovel::store
