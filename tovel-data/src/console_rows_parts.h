#pragma once
// The console rows of the groups that keep theirs in a file of their own.
#include <vector>

#include "tovel/data/console_rows.h"

namespace tovel::store {

// The new game's, the desktop's, the mailer's, the staff roll's and the top page's rows.
void add_desktop_rows(std::vector<ConsoleRow>& rows);
// The particle system's generators and force fields.
void add_effect_rows(std::vector<ConsoleRow>& rows);
// The streams' files and music, the gate's arrivals, the events' parameters.
void add_stream_rows(std::vector<ConsoleRow>& rows);
// The voices' rows and the record books' rewards.
void add_voice_book_rows(std::vector<ConsoleRow>& rows);

}  // namespace tovel::store
