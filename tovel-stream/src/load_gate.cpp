// The gate movie's files, put together from the gate tables around the gate stream's own,
// and a stream's music changes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tovel/stream/load.h"

namespace tovel::stream {

namespace {

// Builds the two file lists of a gate movie by placing rows chosen by town and arrival field
// around the gate stream's own entries. gate_tables picks the voice and crisis variants, and its
// pointers refer into the stream group, which must outlive them. gate_movie_files checks the
// chosen rows before it builds anything, so a failure gives a message and no partial list. The
// Volume overloads fetch the group from the store and pass it on.
struct GateTables {
  const std::vector<tovel::StreamFile>* pre;
  const StreamPairs* town;
  const StreamPairs* after;
};

GateTables gate_tables(const tovel::Stream& g, bool english, bool crisis) {
  // Volumes whose executables carry only the second voice's tables play those whatever
  // the voice.
  if (english || g.gate_pre.empty()) return {&g.gate_pre_e, crisis ? &g.gate_town_crisis_e : &g.gate_town_e, &g.gate_after_e};
  // Crisis swaps only the town table; the other two are the same either way.
  return {&g.gate_pre, crisis ? &g.gate_town_crisis : &g.gate_town, &g.gate_after};
}

std::string empty_row(std::int64_t row) { return fmt::format("str7000 table row {}: empty", row); }

}  // namespace

std::expected<GateFiles, std::string> gate_movie_files(const tovel::Stream& group, const StreamHeader& gate,
                                                       std::int32_t town, std::int32_t arrival_field,
                                                       std::uint8_t crisis) {
  const GateTables t = gate_tables(group, gate.from_lists_e, crisis != 0);
  // Row 0 stands when no gate_out row has this field. Otherwise the first match decides.
  std::size_t arrival = 0;
  for (const auto& out : group.gate_out) {
    if (out.field == arrival_field) {
      // A negative row names no row of the table.
      arrival = out.h1 < 0 ? SIZE_MAX : std::size_t(out.h1);
      break;
    }
  }
  if (t.pre->empty() || !t.pre->front().file) return std::unexpected(std::string("str7000TblPre: empty"));
  // A negative town falls back to row 0, unlike a negative arrival row, which is refused below.
  const std::int32_t town_row = town < 0 ? 0 : town;
  const auto& towns = *t.town;
  if (std::size_t(town_row) >= towns.size() || !towns[std::size_t(town_row)][0].file)
    return std::unexpected(empty_row(town_row));
  const auto& afters = *t.after;
  // SIZE_MAX fails the size test, and the message then reports it as row -1.
  if (arrival >= afters.size() || !afters[arrival][0].file)
    return std::unexpected(empty_row(arrival == SIZE_MAX ? -1 : std::int64_t(arrival)));
  const auto& town_pair = towns[std::size_t(town_row)];
  const auto& after_pair = afters[arrival];
  // Element 0 of a pair goes into files and element 1 into scenes, so a half-filled row is refused
  // too.
  if (!town_pair[1].file) return std::unexpected(empty_row(town_row));
  if (!after_pair[1].file) return std::unexpected(empty_row(std::int64_t(arrival)));
  GateFiles out;
  // The orders differ: files puts all three table entries ahead of the gate's, while scenes wraps
  // the gate's between town and after. With two gate entries, files has 5 items and scenes has 4.
  out.files = {table_entry(t.pre->front()), table_entry(town_pair[0]), table_entry(after_pair[0])};
  out.files.insert(out.files.end(), gate.entries.begin(), gate.entries.end());
  out.scenes.push_back(table_entry(town_pair[1]));
  out.scenes.insert(out.scenes.end(), gate.entries.begin(), gate.entries.end());
  out.scenes.push_back(table_entry(after_pair[1]));
  return out;
}

std::expected<GateFiles, std::string> gate_movie_files(Volume volume, const StreamHeader& gate, std::int32_t town,
                                                       std::int32_t arrival_field, std::uint8_t crisis) {
  return gate_movie_files(store::stream(volume), gate, town, arrival_field, crisis);
}

std::vector<StreamBgmRow> stream_music_changes(const tovel::Stream& group, std::uint64_t stream) {
  // An index past the table and a stream without a list both give an empty result, so callers
  // cannot tell them apart.
  if (stream >= group.bgm.size() || !group.bgm[std::size_t(stream)].strbgm) return {};
  return *group.bgm[std::size_t(stream)].strbgm;
}

std::vector<StreamBgmRow> stream_music_changes(Volume volume, std::uint64_t stream) {
  return stream_music_changes(store::stream(volume), stream);
}

}  // namespace tovel::stream
