/*
 * Turns each stream table row into encoded name and comment bytes, leaving absent texts empty. The
 * order is kept, so an entry's index is still its row's index, which the movie unlock bits depend
 * on.
 */
#include "tovel/desktop/audio_list.h"

#include "tovel/data/sjis.h"

namespace tovel::desktop {

std::vector<AudioListEntry> audio_list_entries(std::span<const StreamRow> rows) {
  std::vector<AudioListEntry> out;
  out.reserve(rows.size());
  for (const StreamRow& row : rows) {
    AudioListEntry e;
    if (row.comment && !row.comment->empty()) {
      e.first_text = sjis::encode((*row.comment)[0]);
      if (row.comment->size() >= 2) e.second_text = sjis::encode((*row.comment)[1]);
    }
    if (row.name) e.name = sjis::encode(*row.name);
    e.value = row.number;
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace tovel::desktop
