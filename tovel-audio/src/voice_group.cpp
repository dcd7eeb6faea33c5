/*
 * Copies the tables of a Voice into one VoiceTables that owns its data and is handed out shared
 * and read-only; voice_tables_of walks the sections in order and the small helpers convert the
 * rows.
 */
#include "tovel/audio/voice_group.h"

#include <algorithm>

namespace tovel::audio {
namespace {

// A VOICE_DATA row is the clip's byte offset in its archive and its size.
VoiceTables::Clips clips_of(const VoiceRows& rows) {
  VoiceTables::Clips out(rows.size());
  std::ranges::transform(rows, out.begin(), [](const VOICE_DATA& r) { return VoiceClip{r.e0, r.e1}; });
  return out;
}

VoiceTables::ClipsByEvent events_of(const EventVoiceRows& rows) {
  VoiceTables::ClipsByEvent out;
  // A missing row set becomes an empty optional instead of being skipped, so event i stays at
  // index i.
  for (const auto& r : rows) out.push_back(r ? std::optional(clips_of(*r)) : std::nullopt);
  return out;
}

// A branch can be absent as a whole, or present without its en rows; the two cases stay distinct.
std::optional<VoiceTables::Branch> branch_of(const std::optional<VoiceBranch>& b) {
  if (!b) return std::nullopt;
  return VoiceTables::Branch{b->file, events_of(b->jp), b->en ? std::optional(events_of(*b->en)) : std::nullopt};
}

VoiceTables::Table table_of(const VoiceTable& t) { return {t.file, clips_of(t.jp), clips_of(t.en)}; }

VoiceTables::Words words_of(const SkillWords& w) {
  return {w.file ? std::optional<std::string>(*w.file) : std::nullopt, w.row0};
}

}  // namespace

std::shared_ptr<const VoiceTables> voice_tables_of(const Voice& g) {
  auto t = std::make_shared<VoiceTables>();
  t->files.assign(g.files.begin(), g.files.end());
  t->files_e.assign(g.files_e.begin(), g.files_e.end());
  for (const VoiceSection& s : g.events) t->events.push_back({branch_of(s.main), branch_of(s.side), branch_of(s.parody)});
  for (const FieldVoice& f : g.field) {
    std::optional<VoiceTables::Alt> alt;
    // The alternative is built only when the field has one; otherwise the optional moved in below
    // is empty.
    if (f.alt) alt = VoiceTables::Alt{f.alt->first, f.alt->end, f.alt->talk, f.alt->add, f.alt->file, clips_of(f.alt->rows)};
    t->field.push_back({f.group, table_of(f.table), std::move(alt)});
  }
  t->food = table_of(g.food);
  for (const SkillVoice& s : g.skill) t->skill.push_back({words_of(s.jp), words_of(s.en)});
  t->skill_memory = clips_of(g.skill_memory);
  return t;
}

}  // namespace tovel::audio
