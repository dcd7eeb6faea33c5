/*
 * Turns notes into register writes for the 48 voices of the SPU's two cores. note_on picks the
 * samples a key and velocity select, finds a voice for each and leaves it pending; start_pending
 * then writes its registers and keys it on, and update_active moves its pitch and volume and frees
 * it when it has ended. A voice belongs to a free, pending or active list of its core and, while a
 * note owns it, to the held, sustained or released list of its channel, and the two sides must be
 * changed together. Both start_pending and update_active work on one core, so the caller has to
 * run them for each.
 */
#include "tovel/audio/hsyn.h"

#include <algorithm>
#include <utility>

#include "tovel/data/fatal.h"

namespace tovel::audio {

namespace {

// Envelope word 2 of a cut voice: the fastest exponential decrease and release rate 1,
// so a slot that is reused fades out at once instead of clicking.
constexpr std::uint16_t kCutEnvelope = 0xC021;

constexpr std::uint16_t core_address(unsigned core, std::uint8_t reg) { return spu_address(core, 0, reg); }

// End flags come as one word per core, so voice 30 is bit 6 of the second core's word.
bool end_flag(std::uint32_t flags, std::uint8_t v) { return (flags >> (v % kVoicesPerCore)) & 1; }

// Signed, so that an empty table gives -1 and every index compares as past the end.
std::int64_t last_index(std::size_t size) { return static_cast<std::int64_t>(size) - 1; }

bool in_range(std::uint8_t x, std::uint8_t low, std::uint8_t high) { return x >= low && x <= high; }

}  // namespace

// New entries go to the front, so the oldest is at the back. The backward scans and pop_back in
// this code rely on that to handle voices oldest first.
void VoiceList::push_front(std::uint8_t v) {
  if (count_ == items_.size()) fatal("a voice list past 48 voices");
  std::move_backward(items_.begin(), items_.begin() + count_, items_.begin() + count_ + 1);
  items_[0] = v;
  ++count_;
}

// The list must not be empty, or the count would wrap; callers test for that beforehand.
std::uint8_t VoiceList::pop_back() { return items_[--count_]; }

bool VoiceList::contains(std::uint8_t v) const { return std::find(begin(), end(), v) != end(); }

// Closes the gap by shifting, which keeps the age order of the remaining voices.
bool VoiceList::remove(std::uint8_t v) {
  auto* first = items_.data();
  auto* at = std::find(first, first + count_, v);
  if (at == first + count_) return false;
  std::move(at + 1, first + count_, at);
  --count_;
  return true;
}

void VoiceList::remove_all(std::uint8_t v) {
  auto* first = items_.data();
  count_ = static_cast<std::size_t>(std::remove(first, first + count_, v) - first);
}

Hsyn::Hsyn() {
  for (std::uint8_t v = 0; v < kVoiceCount; ++v) free[v / kVoicesPerCore].push_front(v);
  // Built by pushing at the front, so reverse to read 0, 1, ..., 23 from the front.
  for (auto& list : free) {
    // Since take_free_voice pops from the back, the first note on core 0 gets voice 23 and the
    // first on core 1 gets voice 47.
    VoiceList ordered;
    for (auto it = list.begin(); it != list.end(); ++it) ordered.push_front(*it);
    list = ordered;
  }
  ports[0].priority_base = 64;
  ports[0].voice_limit = 16;
  scratch_.reserve(1032);
}

// Caches the last valid index of each bank table for note_on's range tests; a null bank makes them
// all -1. Voices already playing keep their own reference to the old bank, so replacing it here
// does not pull the data from under them.
void Hsyn::set_bank(unsigned port, std::shared_ptr<const SceiBank> bank, std::uint32_t bank_base) {
  HsynPort& p = ports[port & 3];
  p.last_program = bank ? last_index(bank->programs.size()) : -1;
  p.last_sample_set = bank ? last_index(bank->sample_sets.size()) : -1;
  p.last_sample = bank ? last_index(bank->samples.size()) : -1;
  p.last_vag = bank ? last_index(bank->vags.size()) : -1;
  p.bank = std::move(bank);
  p.bank_base = bank_base;
  p.priority_base = 0;
}

// One key can start several voices, one for each sample whose split, set and velocity range match.
// The new voices are only queued here. When the port is full and no voice may give way, the rest
// of the note is dropped, but layers already queued stay.
void Hsyn::note_on(unsigned port_number, unsigned channel_number, std::uint8_t key, std::uint8_t velocity,
                   std::uint8_t id, SpuRegs& regs) {
  port_number &= 3;
  channel_number &= 15;
  key &= 0x7F;
  HsynPort& port = ports[port_number];
  HsynChannel& channel = port.channels[channel_number];
  const std::shared_ptr<const SceiBank> bank = port.bank;  // held across the cuts below
  if (!bank || !channel.program_set) return;
  const std::size_t program_index = channel.program;
  if (program_index >= bank->programs.size() || !bank->programs[program_index]) return;
  const BankProgram& program = *bank->programs[program_index];
  // Takes the smaller of the declared count and the blocks present, so the loop cannot run off the
  // vector.
  const std::size_t splits = std::min<std::size_t>(program.split_count, program.split_blocks.size());

  bool started = false;
  for (std::size_t b = 0; b < splits; ++b) {
    const SplitBlock& split = program.split_blocks[b];
    if (!in_range(key, split.key_low & 0x7F, split.key_high & 0x7F)) continue;
    if (std::int64_t{split.sample_set} > port.last_sample_set || !bank->sample_sets[split.sample_set]) continue;
    const SampleSet& set = *bank->sample_sets[split.sample_set];
    if (!in_range(velocity, set.velocity_low, set.velocity_high)) continue;

    for (const std::uint16_t sample_index : set.samples) {
      if (std::int64_t{sample_index} > port.last_sample || !bank->samples[sample_index]) continue;
      const BankSample& sample = *bank->samples[sample_index];
      if (!in_range(velocity, sample.velocity_low & 0x7F, sample.velocity_high & 0x7F)) continue;

      // A sample whose VAG index lies past the table plays noise: with ten VAGs, index 12 does. An
      // index inside the table that has no body is skipped instead.
      VoiceTone tone{.kind = kToneNoise};
      if (std::int64_t{sample.vag} <= port.last_vag) {
        const auto& vag = bank->vags[sample.vag];
        if (!vag || vag->offset == kNoVagOffset) continue;
        tone = VoiceTone{.offset = vag->offset, .sample_rate = vag->sample_rate, .kind = kToneSampled};
      }
      // Comes before the port limit test, so the voices it frees can make room for this sample. It
      // also sees layers queued moments ago: of two samples in one note that share a group, the
      // later cuts the earlier.
      if (sample.group != 0) exclusive_cut(port_number, channel_number, sample.group, regs);
      // Kept to 16 bits. A sample priority of 100 on a port with base 64 gives 164, and the steal
      // functions take only voices at or below that.
      const std::int64_t priority = static_cast<std::uint16_t>(sample.priority + port.priority_base);

      // A port at its limit makes room from its own voices or drops the note, so one
      // busy sequence cannot take every voice from the others.
      if (port.active_voices >= port.voice_limit && !steal_for_port(port_number, priority, regs)) return;

      std::optional<std::uint8_t> v = take_free_voice(sample.spu_attribute);
      if (!v && reclaim_allowed) {
        // Clearing the flag limits this register scan to one until the flag is raised again. Until
        // then update_active skips its end tests too.
        reclaim_allowed = false;
        if (reclaim_finished(regs)) v = take_free_voice(sample.spu_attribute);
      }
      // Sounding voices are tried before queued ones, and both only after the free lists have
      // failed.
      if (!v) v = steal_active(priority, sample.spu_attribute);
      if (!v) v = steal_pending(priority, sample.spu_attribute);
      // Moves on rather than giving up, since the next sample may be pinned to another core or
      // have a higher priority.
      if (!v) continue;

      HsynVoice& voice = voices[*v];
      voice.params = build_voice_params(bank, program_index, program, split, set, sample, tone, key, velocity,
                                        channel, mono, lfo_seed);
      voice.flags = kVoiceKey | kVoicePending;
      voice.priority = priority;
      voice.key = key;
      voice.id = id;
      // Zero makes the voice a candidate for stealing; a slot that has been let go carries 255 and
      // is passed over.
      voice.unassigned = 0;
      voice.env_snapshot = 0;
      voice.port = static_cast<std::uint8_t>(port_number);
      voice.channel = static_cast<std::uint8_t>(channel_number);
      voice.in_use = true;
      port.active_voices += 1;
      port.channel_voices[channel_number].held.push_front(*v);
      pending[*v / kVoicesPerCore].push_front(*v);
      started = true;
    }
  }
  // The one-shot controllers are cleared after the loops so that all layers of the note see them,
  // and a note that started nothing leaves them for the next.
  if (started) {
    channel.next_bend = -1;
    channel.next_expression = 255;
    channel.next_pan = 255;
  }
}

// Attribute 0x10 pins a sample to core 0 and 0x20 to core 1. Otherwise the core with more free
// voices is used, and core 0 on a tie: 10 against 12 free picks core 1. A pinned sample gets
// nothing when its core is full, even if the other has room.
std::optional<std::uint8_t> Hsyn::take_free_voice(std::uint8_t attribute) {
  const unsigned pin = attribute & 0x30;
  const unsigned core = pin == 0x10 ? 0 : pin == 0x20 ? 1 : (free[1].size() > free[0].size() ? 1 : 0);
  if (free[core].empty()) return std::nullopt;
  return free[core].pop_back();
}

bool Hsyn::reclaim_finished(SpuRegs& regs) {
  bool freed = false;
  for (unsigned core = 0; core < 2; ++core) {
    const std::uint32_t ends = regs.read_bits(core_address(core, spureg::kEndFlags));
    // A copy, because release_voice removes entries from the active list during the scan. The
    // other scans here copy their list for the same reason.
    const VoiceList scan = active[core];
    for (std::size_t i = scan.size(); i-- > 0;) {
      const std::uint8_t v = scan[i];
      HsynVoice& voice = voices[v];
      const std::uint16_t env = regs.read_param(voice_address(v, spureg::kEnvelopeLevel));
      voice.env_snapshot = env;
      bool finished = env == 0;
      if (voice.flags & kHoldMask) {
        if (voice.end_guard != 0) {
          // A raised end flag may be left from the slot's previous sound. Starting at 3, the guard
          // is counted down by each reading that shows the flag and drops to 0 at once when the
          // flag reads clear; only then is the flag believed.
          voice.end_guard = end_flag(ends, v) ? voice.end_guard - 1 : 0;
          // Recorded as loud, so that among equal priorities steal_active prefers another voice to
          // one that has just begun.
          voice.env_snapshot = 0x7FFF;
          finished = false;
        } else {
          finished = finished && end_flag(ends, v);
        }
      }
      if (finished) {
        release_voice(v, true);
        freed = true;
      }
    }
  }
  return freed;
}

// Reads the voice's port, so it must run before the slot is filled for a new note. A slot that was
// never set up is not counted, and the count stops at 0.
void Hsyn::lower_active_voices(const HsynVoice& voice) {
  if (!voice.in_use && !voice.params) return;
  auto& count = ports[voice.port & 3].active_voices;
  count = std::max<std::int64_t>(0, count - 1);
}

// What stealing does to the voice it takes: the voice leaves its port, channel and core
// lists and is handed straight to the new note.
void Hsyn::take_over(std::uint8_t v, bool key_off) {
  HsynVoice& voice = voices[v];
  if (key_off) key_off_bit(v);
  lower_active_voices(voice);
  // Has to come before in_use is cleared, since forget_channel_voice does nothing for a voice not
  // in use.
  forget_channel_voice(v);
  // A voice is in at most one of these lists, so the search ends at the first hit. It is not put
  // on a free list: note_on fills the slot straight away.
  for (auto* list : {&free[0], &free[1], &pending[0], &pending[1], &active[0], &active[1]})
    if (list->remove(v)) break;
  voice.flags = 0;
  voice.id = 255;
  voice.unassigned = 255;
  voice.in_use = false;
}

// Ranks candidates by hold bits, then priority, then last envelope reading. A released voice of
// priority 150 goes before a held one of priority 10, provided the limit is at least 150; between
// equals the quieter goes. The strict comparisons leave a full tie with the voice met first.
std::optional<std::uint8_t> Hsyn::steal_active(std::int64_t limit, std::uint8_t attribute) {
  const unsigned pin = attribute & 0x30;
  std::optional<std::uint8_t> best;
  std::uint32_t best_class = kHoldMask;
  std::int64_t best_priority = limit;
  std::uint16_t best_snapshot = 0xFFFF;
  for (const unsigned core : {1u, 0u}) {
    if ((core == 1 && pin == 0x10) || (core == 0 && pin == 0x20)) continue;
    const VoiceList& list = active[core];
    for (std::size_t i = list.size(); i-- > 0;) {
      const HsynVoice& voice = voices[list[i]];
      if (voice.unassigned != 0) continue;
      const std::uint32_t hold = voice.flags & kHoldMask;
      const bool better = (hold < best_class && voice.priority <= limit) ||
                          (hold == best_class && (voice.priority < best_priority ||
                                                  (voice.priority == best_priority && voice.env_snapshot < best_snapshot)));
      if (!better) continue;
      best = list[i];
      best_class = hold;
      best_priority = voice.priority;
      best_snapshot = voice.env_snapshot;
    }
  }
  if (best) take_over(*best, true);
  return best;
}

std::optional<std::uint8_t> Hsyn::steal_pending(std::int64_t limit, std::uint8_t attribute) {
  const unsigned pin = attribute & 0x30;
  std::optional<std::uint8_t> best;
  // One above the limit, so that a voice of equal priority qualifies: with a limit of 100, 100 can
  // be taken and 101 cannot. An earlier layer of the same note is a candidate as well.
  std::int64_t best_priority = limit + 1;
  for (const unsigned core : {1u, 0u}) {
    if ((core == 1 && pin == 0x10) || (core == 0 && pin == 0x20)) continue;
    const VoiceList& list = pending[core];
    for (std::size_t i = list.size(); i-- > 0;) {
      const HsynVoice& voice = voices[list[i]];
      if (voice.unassigned != 0 || voice.priority >= best_priority) continue;
      best = list[i];
      best_priority = voice.priority;
    }
  }
  if (best) take_over(*best, false);  // it never sounded
  return best;
}

// Frees one of the port's own voices, preferring any released one within the limit, whatever the
// priorities of held voices. The chosen voice goes back to the free list, so note_on still has to
// fetch one.
bool Hsyn::steal_for_port(unsigned port_number, std::int64_t limit, SpuRegs& regs) {
  HsynPort& port = ports[port_number & 3];
  std::optional<std::uint8_t> chosen;
  std::int64_t best = limit;
  const auto consider = [&](const VoiceList& list) {
    for (const std::uint8_t v : list) {
      // Equal priority replaces the earlier choice, and lists run from newest to oldest, so ties
      // within a list fall to the oldest voice.
      if (voices[v].priority > best) continue;
      chosen = v;
      best = voices[v].priority;
    }
  };
  for (const auto& lists : port.channel_voices) consider(lists.released);
  if (!chosen) {
    for (const auto& lists : port.channel_voices) {
      consider(lists.held);
      consider(lists.sustained);
    }
  }
  if (!chosen) return false;
  key_off_bit(*chosen);
  regs.write_param(voice_address(*chosen, spureg::kAdsr2), kCutEnvelope);
  release_voice(*chosen, true);
  return true;
}

// Pass forget as false when the caller has already taken the voice off its channel list. With
// true, that step runs first because it depends on in_use.
void Hsyn::release_voice(std::uint8_t v, bool forget) {
  v %= kVoiceCount;
  HsynVoice& voice = voices[v];
  if (forget) forget_channel_voice(v);
  voice.flags = 0;
  lower_active_voices(voice);
  for (auto* list : {&free[0], &free[1], &pending[0], &pending[1], &active[0], &active[1]})
    if (list->remove(v)) break;
  // Put at the front while reuse is from the back, so a voice just cut waits longest and has time
  // to fade.
  free[v / kVoicesPerCore].push_front(v);
  voice.id = 255;
  voice.unassigned = 255;
  voice.in_use = false;
}

void Hsyn::forget_channel_voice(std::uint8_t v) {
  const HsynVoice& voice = voices[v];
  if (!voice.in_use) return;
  ChannelVoices& lists = ports[voice.port & 3].channel_voices[voice.channel & 15];
  lists.held.remove_all(v);
  lists.sustained.remove_all(v);
  lists.released.remove_all(v);
}

// Cuts the voices of one exclusive group, on this port's channel only, whether held, sustained or
// already released.
void Hsyn::exclusive_cut(unsigned port, unsigned channel, std::uint8_t group, SpuRegs& regs) {
  ChannelVoices& lists = ports[port & 3].channel_voices[channel & 15];
  for (VoiceList* list : {&lists.held, &lists.sustained, &lists.released}) {
    const VoiceList scan = *list;
    for (std::size_t i = scan.size(); i-- > 0;) {
      const std::uint8_t v = scan[i];
      HsynVoice& voice = voices[v];
      if (!voice.params || voice.params->group != group) continue;
      // A pending voice has not been keyed on, so it needs neither a key-off nor the cut envelope.
      if (voice.flags & kVoicePending) {
        list->remove(v);
        release_voice(v, false);
        continue;
      }
      // Released voices have had their key-off already; for them only the faster envelope is
      // needed.
      if (list != &lists.released) key_off_bit(v);
      regs.write_param(voice_address(v, spureg::kAdsr2), kCutEnvelope);
      release_voice(v, true);
    }
  }
}

void Hsyn::note_off(unsigned port, unsigned channel, std::uint8_t key, std::uint8_t id) {
  HsynChannel& c = ports[port & 3].channels[channel & 15];
  ChannelVoices& lists = ports[port & 3].channel_voices[channel & 15];
  key &= 0x7F;
  // Remembers the key as the start of the next glide while portamento is on: a stored 128, on with
  // no previous key, becomes 60 after key 60 is released. 255 means off and is left alone.
  if (c.portamento_key < 129) c.portamento_key = key;
  const VoiceList scan = lists.held;
  for (std::size_t i = scan.size(); i-- > 0;) {
    const std::uint8_t v = scan[i];
    HsynVoice& voice = voices[v];
    // An id of 255 releases every held voice of the key; any other id must match the voice's own.
    if (voice.key != key || (id != 255 && voice.id != id)) continue;
    lists.held.remove(v);
    voice.flags &= ~kHoldMask;
    // With the pedal down the voice only changes lists and no key-off is sent. This covers a
    // pending voice too, which will still start.
    if (c.sustain != 0) {
      voice.flags |= kVoicePedal;
      lists.sustained.push_front(v);
    } else if (voice.flags & kVoicePending) {
      // The note ended before start_pending reached it, so it is dropped without ever sounding.
      release_voice(v, false);
    } else {
      if (voice.params) {
        voice.params->pitch_lfo.key_off();
        voice.params->amp_lfo.key_off();
      }
      key_off_bit(v);
      lists.released.push_front(v);
    }
  }
}

void Hsyn::sustain(unsigned port, unsigned channel, std::uint8_t value) {
  HsynChannel& c = ports[port & 3].channels[channel & 15];
  ChannelVoices& lists = ports[port & 3].channel_voices[channel & 15];
  // Any nonzero value just holds the pedal. Only the change from down to up releases voices, so a
  // repeated 0 does nothing.
  if (value != 0) {
    c.sustain = value;
    return;
  }
  if (c.sustain == 0) return;
  c.sustain = 0;
  // Oldest first: the voices are keyed off in the order their note-offs came.
  while (!lists.sustained.empty()) {
    const std::uint8_t v = lists.sustained.pop_back();
    HsynVoice& voice = voices[v];
    if (voice.flags & kVoicePending) {
      release_voice(v, false);
      continue;
    }
    if (voice.params) {
      voice.params->pitch_lfo.key_off();
      voice.params->amp_lfo.key_off();
    }
    key_off_bit(v);
    lists.released.push_front(v);
    voice.flags &= ~kHoldMask;
  }
}

// Releases held and sustained voices alike, whatever the pedal says. They fade with their own
// envelopes, unlike in all_sound_off.
void Hsyn::all_notes_off(unsigned port, unsigned channel) {
  ChannelVoices& lists = ports[port & 3].channel_voices[channel & 15];
  for (VoiceList* list : {&lists.held, &lists.sustained}) {
    while (!list->empty()) {
      const std::uint8_t v = list->pop_back();
      HsynVoice& voice = voices[v];
      if (voice.flags & kVoicePending) {
        release_voice(v, false);
        continue;
      }
      voice.flags &= ~(kHoldMask | kVoicePending);
      key_off_bit(v);
      lists.released.push_front(v);
    }
  }
}

// Silences the channel with the cut envelope, including voices that were already fading after
// their release.
void Hsyn::all_sound_off(unsigned port, unsigned channel, SpuRegs& regs) {
  ChannelVoices& lists = ports[port & 3].channel_voices[channel & 15];
  for (;;) {
    VoiceList* list = !lists.held.empty()        ? &lists.held
                      : !lists.sustained.empty() ? &lists.sustained
                      : !lists.released.empty()  ? &lists.released
                                                 : nullptr;
    if (!list) return;
    // Taken off the list here as well, so that the loop ends even for a voice that
    // release_voice would not find there.
    const std::uint8_t v = list->pop_back();
    key_off_bit(v);
    regs.write_param(voice_address(v, spureg::kAdsr2), kCutEnvelope);
    release_voice(v, true);
  }
}

void Hsyn::port_notes_off(unsigned port) {
  for (unsigned c = 0; c < kChannelCount; ++c) all_notes_off(port, c);
}

void Hsyn::port_sound_off(unsigned port, SpuRegs& regs) {
  for (unsigned c = 0; c < kChannelCount; ++c) all_sound_off(port, c, regs);
}

void Hsyn::reset_port_controllers(unsigned port) {
  for (unsigned c = 0; c < kChannelCount; ++c) {
    // Register writes made while handling controller 121 land in this recorder and are dropped
    // with it.
    RegisterRecorder sink;
    controller(port, c, 121, 0, sink);
  }
}

// Changes only the stored parameters; the registers follow when start_pending or update_active
// next computes pitch and volume. Released voices are included because they may still be audible.
void Hsyn::update_channel_voices(unsigned port, unsigned channel, std::string_view name) {
  const HsynChannel& c = ports[port & 3].channels[channel & 15];
  const ChannelVoices& lists = ports[port & 3].channel_voices[channel & 15];
  for (const VoiceList* list : {&lists.held, &lists.sustained, &lists.released})
    for (const std::uint8_t v : *list)
      if (voices[v].params) update_channel_voice(*voices[v].params, c, name, mono);
}

void Hsyn::start_pending(unsigned core, SpuRegs& regs) {
  core &= 1;
  const VoiceList scan = pending[core];
  for (std::size_t i = scan.size(); i-- > 0;) {
    const std::uint8_t v = scan[i];
    HsynVoice& voice = voices[v];
    // A stolen slot still fading out would click if keyed on now.
    if (regs.read_param(voice_address(v, spureg::kEnvelopeLevel)) > 999) continue;
    if (!voice.params) fatal("a pending voice's parameters");
    VoiceParams& p = *voice.params;
    const HsynPort& port = ports[voice.port & 3];
    const std::uint32_t base = port.bank ? port.bank_base : 0;
    const std::uint32_t bit = 1u << (v % kVoicesPerCore);

    // The registers may still hold the slot's previous sound. With the caches cleared, volume_pair
    // cannot find its result unchanged and skip the write.
    p.pitch_cache = {};
    p.volume_cache = {};
    if (const auto pair = volume_pair(p, port.volume)) {
      regs.write_param(voice_address(v, spureg::kVolumeLeft), pair->left);
      regs.write_param(voice_address(v, spureg::kVolumeRight), pair->right);
    }
    if (p.tone.kind == kToneNoise) {
      // This register belongs to the core, not the voice, so the latest noise voice sets it for
      // all noise on that core. A key of 72 is written as 63.
      regs.write_core_attr(static_cast<std::uint16_t>(core | 8), std::min<std::uint16_t>(voice.key, 63));
      noise_bits[core] |= bit;
    } else {
      noise_bits[core] &= ~bit;
      const std::int32_t offset = pitch_offset(p);
      regs.write_param(voice_address(v, spureg::kPitch),
                       voice_pitch(program_of(p), p.split, p.sample, p.tone.sample_rate, p.key, offset));
      // Tells update_active which offset was written, so that it writes pitch again only after a
      // change.
      p.pitch_cache = {true, offset};
      regs.write_address(voice_address(v, spureg::kStartAddress) | 0x40, base + p.tone.offset);
      const EnvelopeWords env = envelope_key_follow(p.sample, p.key);
      regs.write_param(voice_address(v, spureg::kAdsr1), env.adsr1);
      regs.write_param(voice_address(v, spureg::kAdsr2), env.adsr2);
    }
    regs.write_bits(core_address(core, 0x14), noise_bits[core]);
    // The low four attribute bits send the voice to dry left, dry right, wet left and wet right in
    // that order; 3 means dry only. The masks cover the whole core, so the other voices' bits are
    // kept in mix_bits.
    for (unsigned k = 0; k < 4; ++k) {
      if ((p.spu_attribute >> k) & 1)
        mix_bits[core][k] |= bit;
      else
        mix_bits[core][k] &= ~bit;
    }
    regs.write_bits(core_address(core, spureg::kDryLeft), mix_bits[core][0]);
    regs.write_bits(core_address(core, spureg::kDryRight), mix_bits[core][1]);
    regs.write_bits(core_address(core, spureg::kWetLeft), mix_bits[core][2]);
    regs.write_bits(core_address(core, spureg::kWetRight), mix_bits[core][3]);
    key_on_bits[core] |= bit;
    voice.end_guard = 3;
    voice.flags &= ~kVoicePending;
    pending[core].remove(v);
    active[core].push_front(v);
  }
  // Written once after the loop, so that voices queued together start together and with all their
  // other registers in place.
  if (key_on_bits[core] != 0) {
    regs.write_bits(core_address(core, spureg::kKeyOn), key_on_bits[core]);
    key_on_bits[core] = 0;
  }
}

void Hsyn::update_active(unsigned core, SpuRegs& regs) {
  core &= 1;
  const std::uint32_t ends = regs.read_bits(core_address(core, spureg::kEndFlags));
  const VoiceList scan = active[core];
  for (std::size_t i = scan.size(); i-- > 0;) {
    const std::uint8_t v = scan[i];
    HsynVoice& voice = voices[v];
    if (reclaim_allowed) {
      const std::uint16_t env = regs.read_param(voice_address(v, spureg::kEnvelopeLevel));
      // A held voice needs both a zero envelope and the end flag, as the envelope also reads 0
      // just after key-on. For a released voice the zero envelope is enough.
      if (voice.flags & kHoldMask) {
        if (voice.end_guard != 0) {
          voice.end_guard = end_flag(ends, v) ? voice.end_guard - 1 : 0;
        } else if (env == 0 && end_flag(ends, v)) {
          release_voice(v, true);
          continue;
        }
      } else if (env == 0) {
        release_voice(v, true);
        continue;
      }
    }
    if (!voice.params) continue;
    VoiceParams& p = *voice.params;
    // Noise has no pitch register to follow, so its sweep and pitch LFO are not advanced.
    if (p.tone.kind != kToneNoise) {
      step_portamento(p);
      // Stepped before pitch_offset, which uses the LFO's latest output; the amplitude LFO comes
      // before volume_pair in the same way.
      p.pitch_lfo.step(lfo_seed);
      const std::int32_t offset = pitch_offset(p);
      if (!p.pitch_cache.valid || p.pitch_cache.offset != offset) {
        p.pitch_cache = {true, offset};
        regs.write_param(voice_address(v, spureg::kPitch),
                         voice_pitch(program_of(p), p.split, p.sample, p.tone.sample_rate, p.key, offset));
      }
    }
    p.amp_lfo.step(lfo_seed);
    if (const auto pair = volume_pair(p, ports[voice.port & 3].volume)) {
      regs.write_param(voice_address(v, spureg::kVolumeLeft), pair->left);
      regs.write_param(voice_address(v, spureg::kVolumeRight), pair->right);
    }
  }
}

}  // namespace tovel::audio
