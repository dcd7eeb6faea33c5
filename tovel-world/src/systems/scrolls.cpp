/*
 * Advances texture scroll phases and packs them into one 16-bit offset per object of a model. The
 * state is sized from its params and then stepped; the offsets are read from the phases, either
 * the current ones or those before the last step. Saving and restoring move the phases, the start
 * flag and the swing values through shared value slots or pairs. Without a ScrollParams record the
 * state stays empty and these calls do nothing.
 */
#include "tovel/world/systems/scrolls.h"

#include <cstring>
#include <vector>
#include <fmt/core.h>

#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/systems/water.h"

namespace tovel::systems {

namespace {

// The map entries a refresh took out, kept for the next objects that need one, so that a
// town's frame after its first makes its offsets without allocating.
thread_local std::vector<ScrollOffsets::node_type> spare_offsets;

// The object's entry set, reusing a spare entry where the map lacks it.
void put_offset(ScrollOffsets& out, std::int32_t at, std::uint16_t value) {
  // An object already in the map is overwritten, so the last group or system to name it decides
  // its offset.
  if (const auto it = out.find(at); it != out.end()) {
    it->second = value;
    return;
  }
  if (!spare_offsets.empty()) {
    // A map node taken out of its map may have its key changed, which lets one allocation serve
    // another object.
    ScrollOffsets::node_type node = std::move(spare_offsets.back());
    spare_offsets.pop_back();
    node.key() = at;
    node.mapped() = value;
    out.insert(std::move(node));
    return;
  }
  out.emplace(at, value);
}

constexpr std::uint32_t kTexelsPerPhase = 0x45800000u;  // 4096.0
constexpr std::uint32_t kSignBit = 0x80000000u;

const ScrollParams* scroll_params(const ParamRecord* record) {
  return record ? std::get_if<ScrollParams>(record) : nullptr;
}

std::uint32_t channel_phase(const std::vector<std::uint32_t>& phases, std::uint64_t channel) {
  if (channel >= phases.size()) {
    fatal(fmt::format("a scroll channel {} is past the {} phases", channel, phases.size()));
  }
  return phases[static_cast<std::size_t>(channel)];
}

// The offset byte of one channel: the phase in 1/4096 texels less the object's base,
// sixteen to a step.
std::uint16_t scroll_byte(const std::vector<std::uint32_t>& phases, const std::optional<std::uint64_t>& channel,
                          std::int32_t base) {
  // No channel means offset 0, with the object's base left out too.
  if (!channel) return 0;
  const std::int32_t x = ps2f::to_i32(ps2f::mul(channel_phase(phases, *channel), kTexelsPerPhase));
  // A phase of 0.5 is 2048; less a base of 256 that is 1792, and 1792 >> 4 is 112. The mask wraps
  // negative differences: -16 gives 255.
  return static_cast<std::uint16_t>(((x - base) >> 4) & 0xFF);
}

// Two 4-byte phases fill an 8-byte pair: from pair 2, phase 3 lies at (2 + 1) * 8 + 4 = 28.
std::size_t scroll_pair_byte(std::uint64_t at, std::size_t k) {
  return static_cast<std::size_t>((at + k / 2) * 8 + (k % 2) * 4);
}

std::size_t scroll_value_slot(std::uint64_t slot, std::uint64_t last, std::string_view what) {
  if (slot > last) fatal(fmt::format("a scroll's {} slot {} is past the {} values", what, slot, kSavedValues));
  return static_cast<std::size_t>(slot);
}

void check_phase_range(const ScrollParams& p, std::size_t count) {
  if (p.at + count > kSavedValues) {
    fatal(fmt::format("scroll phases {} to {} are past the {} values", p.at, p.at + count, kSavedValues));
  }
}

}  // namespace

ScrollPhases scrolls_build(const ParamRecord* params) {
  ScrollPhases s;
  // The pointer is kept and read by the later calls, so the record must outlive the state.
  s.params = params;
  if (const ScrollParams* p = scroll_params(params)) {
    s.phases.assign(p->speeds.size(), 0);
    s.objects.reserve(p->groups.size());
    for (const ScrollGroup& g : p->groups) s.objects.push_back(g.objects);
  }
  // Gives both lists the same length, so a delayed group can be read before the first step.
  s.previous = s.phases;
  return s;
}

void scrolls_step(ScrollPhases& s, std::uint8_t operation) {
  const ScrollParams* p = scroll_params(s.params);
  if (operation != UpdateMessage::kStep || !p) return;
  // 1. The swinging values, each turning back at the limit.
  if (p->swing_mode != 0 && p->swing_mode != 2) {
    s.swing_up = ps2f::add(s.swing_up, p->swing_step);
    // Flipping the sign bit negates the float. The value jumps to the opposite end rather than
    // reversing: with limit 3 and step 1, 3 becomes 4 and then -3.
    if (ps2f::lt(p->swing_limit, s.swing_up)) s.swing_up = p->swing_limit ^ kSignBit;
    s.swing_down = ps2f::sub(s.swing_down, p->swing_step);
    if (ps2f::lt(s.swing_down, p->swing_limit ^ kSignBit)) s.swing_down = p->swing_limit;
  }
  // 2. The start phase, once.
  if (p->start && s.started == 0) {
    for (std::uint32_t& phase : s.phases) phase = p->start->value;
    // The flag is saved along with the phases, so a restored scroll does not fall back to its
    // start value.
    s.started = 1;
  }
  // 3-4. The phases before the step, then each channel on by its speed.
  s.previous = s.phases;
  const std::size_t n = std::min(s.phases.size(), p->speeds.size());
  for (std::size_t i = 0; i < n; ++i) s.phases[i] = posed_time_step(p->wrap, s.phases[i], p->speeds[i]);
}

void scrolls_offsets(ScrollPhases& s, const std::shared_ptr<const desktop::QrsFile>& model,
                     std::unordered_map<std::int32_t, std::uint16_t>& out) {
  const ScrollParams* p = scroll_params(s.params);
  if (!p || !model) return;
  // Names are looked up again when the model changes. The weak pointer keeps the cache from
  // holding an old model alive.
  if (s.found_in.lock() != model) {
    s.found.assign(s.objects.size(), {});
    for (std::size_t g = 0; g < s.objects.size(); ++g) {
      // A name the model lacks is stored as -1 and passed over below, so it is not searched for
      // again.
      for (const std::string& name : s.objects[g]) s.found[g].push_back(model->object_index(name).value_or(-1));
    }
    s.found_in = model;
  }
  const auto& bases = model->objects.materials;
  const std::size_t groups = std::min(p->groups.size(), s.found.size());
  for (std::size_t g = 0; g < groups; ++g) {
    const ScrollGroup& group = p->groups[g];
    // Delayed groups run one step behind the others.
    const std::vector<std::uint32_t>& phases = group.delayed != 0 ? s.previous : s.phases;
    for (const std::int32_t at : s.found[g]) {
      if (at < 0) continue;
      const auto base = bases.find(at);
      if (base == bases.end()) continue;
      const std::uint16_t u = scroll_byte(phases, group.u_channel, base->second.a);
      const std::uint16_t v =
          scroll_byte(phases, group.v_channel, static_cast<std::int32_t>(static_cast<std::uint16_t>(base->second.b)));
      // The u byte is the low one: u 0x12 and v 0x34 give 0x3412.
      put_offset(out, at, static_cast<std::uint16_t>(u | v << 8));
    }
  }
}

void refresh_scroll_offsets(Systems& systems, const std::shared_ptr<const desktop::QrsFile>& model,
                            ScrollOffsets& out) {
  // The map emptied into the spares: its entries come back for the objects still
  // scrolled, in place of new ones.
  while (!out.empty()) spare_offsets.push_back(out.extract(out.begin()));
  // Starting from an empty map means objects that no longer scroll keep no stale offset.
  for (SystemEntry& e : systems.entries) {
    if (e.kind != 2) continue;
    if (auto* s = std::get_if<ScrollPhases>(&e.state)) scrolls_offsets(*s, model, out);
  }
}

void scrolls_save(const ScrollPhases& s, const SaveTarget& t) {
  const ScrollParams* p = scroll_params(s.params);
  if (!p) return;
  if (p->save_mode == 0) {
    check_phase_range(*p, s.phases.size());
    // The cast keeps the float's bits and does not round; restoring casts them back.
    for (std::size_t k = 0; k < s.phases.size(); ++k) t.values[p->at + k] = static_cast<std::int32_t>(s.phases[k]);
  } else if (p->save_mode == 1 && t.pairs) {
    for (std::size_t k = 0; k < s.phases.size(); ++k) {
      // A phase past the last pair is fatal when saving, whereas restoring reads it as 0.
      if (p->at + k / 2 > 6) fatal(fmt::format("scroll phase {} is past the 7 pairs", k));
      std::memcpy(t.pairs->data() + scroll_pair_byte(p->at, k), &s.phases[k], 4);
    }
  }
  if (p->start) t.values[scroll_value_slot(p->start->flag_slot, kSavedValues - 1, "start flag")] = s.started;
  // Mode 0 does not swing in a step, but its two values are still saved; mode 2 uses no slots.
  if (p->swing_mode != 2) {
    // The swing takes two neighbouring slots, so its first may be no later than the last but one.
    const std::size_t at = scroll_value_slot(p->swing_slot, kSavedValues - 2, "swing");
    t.values[at] = static_cast<std::int32_t>(s.swing_up);
    t.values[at + 1] = static_cast<std::int32_t>(s.swing_down);
  }
}

// The state must already be built from its params: the number of phases read comes from its own
// list, not from the saved data.
void scrolls_restore(ScrollPhases& s, const RestoreSource& r) {
  const ScrollParams* p = scroll_params(s.params);
  if (!p) return;
  if (p->save_mode == 0) {
    check_phase_range(*p, s.phases.size());
    for (std::size_t k = 0; k < s.phases.size(); ++k) s.phases[k] = static_cast<std::uint32_t>(r.values[p->at + k]);
  } else if (p->save_mode == 1 && r.pairs) {
    for (std::size_t k = 0; k < s.phases.size(); ++k) {
      std::uint32_t v = 0;
      if (p->at + k / 2 <= 6) std::memcpy(&v, r.pairs->data() + scroll_pair_byte(p->at, k), 4);
      s.phases[k] = v;
    }
  }
  if (p->start) s.started = r.values[scroll_value_slot(p->start->flag_slot, kSavedValues - 1, "start flag")] != 0;
  if (p->swing_mode != 2) {
    const std::size_t at = scroll_value_slot(p->swing_slot, kSavedValues - 2, "swing");
    s.swing_up = static_cast<std::uint32_t>(r.values[at]);
    s.swing_down = static_cast<std::uint32_t>(r.values[at + 1]);
  }
  // The earlier phases are not saved, so delayed groups begin from the restored ones.
  s.previous = s.phases;
}

}  // namespace tovel::systems
