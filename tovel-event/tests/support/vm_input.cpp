/*
 * Turns arbitrary bytes into a run of the event machine and back. decode_vm_input reads a fixed
 * header of host answers and then tagged records that build up events, and encode_vm_input writes
 * the same layout. drive puts the result into a VmDriver ready to step, while run_state_only_input
 * applies the events without stepping a frame. A second form, told apart by a magic at the front,
 * carries the header followed by one event's bytecode words. Each encoder and its decoder must
 * change together, since the bytes hold no version of their layout.
 */
#include "vm_input.h"

#include <algorithm>
#include <optional>

#include "tovel/event/official/bytecode.h"
#include "tovel/event/vm/state_only.h"

namespace tovel::event::test {
namespace {

// Reads past the end give 0 instead of failing, so a record cut short still gets its full number
// of words, the lost ones as zeros.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool done() const { return at_ >= bytes_.size(); }
  std::uint8_t u8() { return done() ? 0 : bytes_[at_++]; }
  std::uint16_t u16() {
    // The low byte is read in a statement of its own, because the order of two u8() calls within
    // one expression is not fixed; bytes 0x34, 0x12 give 0x1234.
    const std::uint16_t lo = u8();
    return static_cast<std::uint16_t>(lo | (u8() << 8));
  }
  // No count gives no words, so a kind without a word count uses up only its tag and kind bytes.
  std::vector<std::uint16_t> words(std::optional<std::size_t> count) {
    std::vector<std::uint16_t> out;
    for (std::size_t k = 0; k < count.value_or(0); ++k) out.push_back(u16());
    return out;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

void put16(std::vector<std::uint8_t>& out, std::uint16_t w) {
  out.push_back(static_cast<std::uint8_t>(w & 0xFF));
  out.push_back(static_cast<std::uint8_t>(w >> 8));
}

// kind is stored in one byte, so it must stay below 256. The reader takes as many words as the
// kind's word count says; fields() has to give exactly that many, or the next tag would be read
// from the middle of a record.
template <class Record>
void put_record(std::vector<std::uint8_t>& out, std::uint8_t tag, std::uint16_t kind, const Record& r) {
  out.push_back(tag);
  out.push_back(static_cast<std::uint8_t>(kind));
  for (std::uint16_t w : r.fields()) put16(out, w);
}

}  // namespace

// Maps the input's small index to a phase value: 1 gives phase 0, 3 gives phase 4, and 5 wraps
// round to -1.
std::int32_t phase_of(std::uint8_t index) {
  constexpr std::int32_t kPhases[] = {-1, 0, 2, 4, 5};
  return kPhases[index % 5];
}

// Accepts bytes of any content and length. The header takes 18 of them: seven single values, three
// for the party, one for answer_frame and seven for the place. The record loop ends because each
// round uses up at least its tag byte.
VmInput decode_vm_input(std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  VmInput v;
  const std::uint8_t volume = in.u8();
  // The low two bits give volume 0 to 3 and the top bit chooses state_only, so 0x83 is volume 3
  // with state_only set.
  v.volume = volume & 3;
  v.state_only = (volume & 0x80) != 0;
  v.phase = in.u8() % 5;
  v.answer = in.u8();
  v.menu = in.u8();
  v.busy = in.u8();
  v.flags = in.u8();
  v.rate = in.u8();
  for (std::int8_t& s : v.party) s = static_cast<std::int8_t>(in.u8());
  v.answer_frame = in.u8();
  for (std::int8_t& p : v.place) p = static_cast<std::int8_t>(in.u8());

  // A record that comes before any event or block gets one made for it, event 52 or an empty
  // block, so it is not lost. The reference holds only until the next push into the same list.
  auto current_event = [&]() -> ScriptEvent& {
    if (v.events.empty()) v.events.push_back(event(52, {}));
    return v.events.back();
  };
  auto current_block = [&]() -> ScriptBlock& {
    ScriptEvent& e = current_event();
    if (e.blocks.empty()) e.blocks.emplace_back();
    return e.blocks.back();
  };
  while (!in.done()) {
    const std::uint8_t tag = in.u8() % 7;
    switch (tag) {
      case 0: v.events.push_back(event(static_cast<std::uint16_t>(in.u16() % 512), {})); break;
      case 1: current_event().blocks.emplace_back(); break;
      case 2:
      case 3: {
        const std::uint8_t kind = in.u8();
        const auto c = decode_condition(kind, in.words(condition_word_count(kind)));
        // The words have been read by now, so dropping a refused record leaves the reader at the
        // next tag.
        if (!c) break;
        // Tag 2 goes to the event even when it already has blocks.
        if (tag == 2) {
          current_event().conditions.push_back(*c);
        } else {
          current_block().conditions.push_back(*c);
        }
        break;
      }
      case 4: {
        const std::uint8_t id = in.u8();
        if (const auto s = decode_setting(id, in.words(setting_word_count(id)))) current_block().settings.push_back(*s);
        break;
      }
      case 5: {
        const std::uint8_t type = in.u8();
        if (const auto i = decode_instruction(type, in.words(instruction_word_count(type)))) {
          current_block().instructions.push_back(*i);
        }
        break;
      }
      // Tag 6: only the mode comes from the input, the text is the same for every message.
      default: current_event().messages.push_back(make_message(in.u8(), std::nullopt, std::vector<std::string>{"line"}));
    }
  }
  return v;
}


// Writes each event's conditions and messages before its blocks, and tag 1 for each block, so that
// empty ones survive. Event 52 with one empty block becomes 0, 0x34, 0, 1. Message texts are not
// written, and event numbers come back modulo 512.
std::vector<std::uint8_t> encode_vm_input(const VmInput& v) {
  const auto volume = static_cast<std::uint8_t>(v.volume | (v.state_only ? 0x80 : 0));
  std::vector<std::uint8_t> out = {volume, v.phase, v.answer, v.menu, v.busy, v.flags, v.rate};
  for (std::int8_t s : v.party) out.push_back(static_cast<std::uint8_t>(s));
  out.push_back(v.answer_frame);
  for (std::int8_t p : v.place) out.push_back(static_cast<std::uint8_t>(p));
  for (const ScriptEvent& e : v.events) {
    out.push_back(0);
    put16(out, e.number);
    for (const ScriptCondition& c : e.conditions) put_record(out, 2, c.kind, c);
    for (const ScriptMessage& m : e.messages) out.push_back(6), out.push_back(static_cast<std::uint8_t>(m.mode));
    for (const ScriptBlock& b : e.blocks) {
      out.push_back(1);
      for (const ScriptSetting& s : b.settings) put_record(out, 4, s.id, s);
      for (const ScriptCondition& c : b.conditions) put_record(out, 3, c.kind, c);
      for (const ScriptInstruction& i : b.instructions) put_record(out, 5, i.type, i);
    }
  }
  return out;
}

VmDriver drive(const VmInput& v) {
  VmDriver d(v.events, v.volume);
  ScriptedHost& h = d.host;
  // The top flag bit wins over `answer`: message_check then stands at 0.
  h.check_answer = v.flags & 0x80 ? 0 : v.answer;
  // 0 leaves the standing menu answer as it was; other values are shifted down by one so that 0
  // can be answered too, and 41 gives 40.
  if (v.menu) h.menu = v.menu - 1;
  h.busy_calls.fill(v.busy);
  h.over = v.flags & 1, h.held = v.flags & 2, h.spc = v.flags & 4, h.entry = v.flags & 8;
  // The same bit as h.spc, so an input cannot set the two apart.
  h.spc_item = v.flags & 4;
  h.boss_there = v.flags & 16, h.pad = v.flags & 32, h.alive = !(v.flags & 64);
  h.rate = v.rate;
  for (std::size_t k = 0; k < 3; ++k) h.members.slots[k] = v.party[k];
  h.answer_frame = v.answer_frame;
  // The seventh byte goes into the second member and the others follow in order.
  // run_state_only_input takes the area's server from that same byte.
  h.where = Place{v.place[0], v.place[6], v.place[1], v.place[2], v.place[3], v.place[4], v.place[5]};
  d.vm.state.phase = phase_of(v.phase);
  return d;
}

// Uses drive for the set-up, carries the earlier volumes in, then applies the events in list order
// and answers the hash. phase doubles as the volume carried into: 3 gives 4, and 4 wraps to 1.
std::uint64_t run_state_only_input(const VmInput& v) {
  VmDriver d = drive(v);
  d.vm.carry_earlier_volumes(static_cast<std::uint8_t>(v.phase % 4 + 1), d.host);
  StoryAreaTable areas;
  StoryAreaRecord r;
  r.kind = v.place[0];
  r.entry.server = v.place[6];
  r.entry.key_items[0] = {static_cast<std::uint16_t>(v.place[1]), static_cast<std::uint8_t>(v.place[2])};
  areas[v.place[3]] = r;
  for (const ScriptEvent& e : v.events) d.vm.apply_event_state(e.number, StoryContext{d.host.save, areas});
  return d.state_hash();
}

std::vector<NamedInput> seed_inputs() {
  std::vector<NamedInput> out;
  auto add = [&](std::string name, VmInput v) { out.push_back({std::move(name), std::move(v)}); };
  {
    VmInput v;
    // message_check answers 0 in the frames before 30 and 2 from then on.
    v.answer = 2, v.answer_frame = 30;
    ScriptEvent e = event(52, {block({ins(5, {0})}), block({ins(0, {-1})}, {cond(15, {0, 2})}),
                               block({ins(1, {20})}, {cond(15, {0, 1})})});
    e.messages.push_back(make_message(3, std::nullopt, std::vector<std::string>{"line"}));
    v.events = {e};
    add("road_of_a_message", v);
  }
  {
    VmInput v;
    v.volume = 3;
    v.events = {event(52, {block({ins(146)})})};
    add("staff_roll_last_volume", v);
  }
  {
    VmInput v;
    v.events = {event(52, {block({ins(3), ins(1, {30}), ins(4, {3})})})};
    add("repeatable_set_block_30", v);
  }
  {
    VmInput v;
    v.flags = 0x80;  // never answered
    v.menu = 41;
    // The largest count the byte holds, so each task answers busy 255 times before it lets go.
    v.busy = 255;
    v.events = {event(52, {block({ins(5, {0}), ins(9, {3}), ins(114, {3})})}),
                event(53, {block({ins(4, {32767})})})};
    add("waits_that_never_end", v);
  }
  {
    VmInput v;
    v.volume = 1;
    std::vector<ScriptEvent> events;
    for (std::uint16_t n : {406, 407, 408, 410, 411}) events.push_back(event(n, {block({ins(0, {-1})})}));
    v.events = events;
    add("common_events", v);
  }
  {
    VmInput v;
    std::vector<ScriptBlock> blocks;
    // Seventy blocks are more than the 64 bits of an event word.
    for (int b = 0; b < 70; ++b) blocks.push_back(block({ins(2, {70})}));
    v.events = {event(52, blocks)};
    add("seventy_blocks", v);
  }
  {
    VmInput v;
    v.place = {0, 3, 0, 0, 0, 0, 0};
    v.events = {event(52, {block({ins(1, {10})}, {}, {setting(5, {3})}), block({ins(1, {11})}, {cond(13, {-1, 0})}),
                           block({ins(0, {-2})}, {cond(22, {-1}), cond(14, {1, 3, 1})})},
                      {cond(38, {1, 1})})};
    add("settings_and_conditions", v);
  }
  {
    VmInput v;
    v.phase = 1;  // a set-up pass
    ScriptEvent e = event(60, {block({ins(7, {0}), ins(8, {1}), ins(38), ins(36), ins(6)}),
                               block({ins(79, {4}), ins(89, {7}), ins(93, {0, 1, 2, 3})}),
                               block({ins(122), ins(123), ins(136, {7}), ins(149, {5})}),
                               block({ins(152), ins(155), ins(156), ins(168)})});
    e.messages.push_back(make_message(0, std::nullopt, std::vector<std::string>{"line"}));
    v.events = {e};
    add("message_family", v);
  }
  {
    VmInput v;
    v.phase = 3;
    v.party = {0, 3, 19};
    v.events = {event(52, {block({ins(0, {7}), ins(1, {-1}), ins(2, {256})}), block({ins(10, {1, 2, 3, 4})})})};
    add("flow_and_unbuilt", v);
  }
  {
    VmInput v;
    v.phase = 3;
    v.events = {event(52, {block({ins(10, {1, 2, 3, 4}), ins(11, {1, 2, 3, 4}), ins(13, {5, 1}), ins(14, {-1, 0}),
                                  ins(15, {1, 5}), ins(16, {1, 5}), ins(19, {3, 0}), ins(20, {3, 0})}),
                           block({ins(117, {1, 2, 7, 16384, 100, 0, -5}), ins(73, {3, 7}), ins(116, {5, 6, 9}),
                                  ins(119), ins(120), ins(142), ins(143, {2, 11}), ins(164, {20, 1}),
                                  ins(165, {-1, 0}), ins(131, {9})})})};
    add("lists_family", v);
  }
  {
    VmInput v;
    v.phase = 3;
    std::vector<ScriptInstruction> list;
    for (std::uint16_t t : {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 39, 40, 41, 42, 43, 44, 45, 46,
                            47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69,
                            70, 71, 72, 134, 135, 157, 158, 163}) {
      // All types get one word list of small numbers in both signs; -1 is stored as 0xFFFF and -4
      // as 0xFFFC.
      list.push_back(ins(t, {1, -1, 2, -2, 3, -3, 4, -4}));
    }
    v.events = {event(52, {block(list)})};
    add("actors_family", v);
  }
  {
    VmInput v;
    v.phase = 3;
    v.events = {event(52, {block({ins(12, {1, 2}), ins(17), ins(18), ins(74, {1, 2, 3}), ins(75, {1, 2, 3}),
                                  ins(76, {1}), ins(77, {1}), ins(96), ins(97), ins(98), ins(99, {3}), ins(113, {2}),
                                  ins(118, {4}), ins(121), ins(132, {1, 2}), ins(133), ins(144, {30, 128}),
                                  ins(145, {30, 128}), ins(150), ins(151), ins(153, {7}), ins(159, {1, 2, 3, 4}),
                                  ins(160, {1, 2}), ins(161, {1, 2}), ins(162), ins(130, {1, 2})}),
                           block({ins(100, {1, 2, 3, 4, 5, 6})}), block({ins(101, {5})}), block({ins(127)})})};
    add("scene_family", v);
  }
  {
    VmInput v;
    v.phase = 3;
    v.flags = 4;  // the host takes items itself
    v.events = {event(52, {block({ins(78, {3}), ins(80, {2}), ins(81, {3}), ins(82, {2}), ins(83), ins(84),
                                  ins(85, {5}), ins(86, {5}), ins(87), ins(88, {12}), ins(90, {12}), ins(91, {12}),
                                  ins(92, {3, 2, 40, 1}), ins(94, {0, 15, 7, 1}), ins(95, {0, -5})}),
                           block({ins(115, {1}), ins(124, {9}), ins(125, {3}), ins(126), ins(128, {1, 2, 3, 4}),
                                  ins(129, {1, 2, 3, 4}), ins(137, {4, 200}), ins(138, {4, 1}), ins(139, {4, 1}),
                                  ins(140, {40}), ins(141, {1, 9}), ins(147), ins(148, {2, 300}), ins(154, {2})})})};
    add("party_family", v);
  }
  {
    VmInput v;
    v.phase = 3;
    v.events = {event(250, {block({ins(102, {95}), ins(103, {40}), ins(104, {2, 5}), ins(105, {2, 5}),
                                   ins(106, {2, 5}), ins(107, {40}), ins(108, {12}), ins(109, {7, 3}),
                                   ins(110, {40}), ins(111, {5}), ins(112, {5}), ins(167)}),
                            block({ins(166, {2, 5})})})};
    add("desktop_family", v);
  }
  {
    VmInput v;
    v.state_only = true;
    v.volume = 3;
    v.phase = 3;  // carried into volume 4
    // Puts the one area record under key 12, the word that instructions 90, 124 and 108 below
    // carry too.
    v.place = {0, 7, 1, 12, 0, 0, 2};
    v.events = {event(5, {block({ins(137, {1, 7}), ins(0, {-1})}), block({ins(3), ins(1, {40})}), block({})}),
                event(120, {block({ins(115, {0}), ins(90, {12}), ins(124, {12}), ins(93, {0, 15, 7, 1})})}),
                event(150, {block({ins(108, {12}), ins(107, {3}), ins(166, {0, 96}), ins(21, {1, 2, 3})})})};
    add("state_only_runs", v);
  }
  return out;
}

// The length check has to come first, as std::equal reads a whole magic's worth from `bytes`.
// decode_vm_input would take such an input as a plain header and records, so ask this before
// choosing a decoder.
bool is_bytecode_input(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kBytecodeMagic.size() &&
         std::equal(kBytecodeMagic.begin(), kBytecodeMagic.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

VmInput decode_vm_bytecode(std::span<const std::uint8_t> bytes) {
  bytes = bytes.subspan(std::min(bytes.size(), kBytecodeMagic.size()));
  // Must equal the header size decode_vm_input reads: a larger value would have bytecode parsed as
  // records, a smaller one would leave the last header fields 0.
  constexpr std::size_t kHeader = 18;
  const std::size_t header = std::min(bytes.size(), kHeader);
  VmInput v = decode_vm_input(bytes.first(header));
  v.events.clear();
  bytes = bytes.subspan(header);
  // An odd last byte is dropped.
  std::vector<std::uint16_t> words(bytes.size() / 2);
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  if (words.empty()) return v;
  const std::uint16_t number = words.front() % 512;
  const auto decoded = official::decode_event(v.volume, std::span(words).subspan(1));
  // Bytecode that does not decode gives the header alone, with no event.
  if (!decoded) return v;
  ScriptEvent e;
  e.number = number;
  e.conditions = decoded->conditions;
  e.blocks = decoded->blocks;
  v.events.push_back(std::move(e));
  return v;
}

std::vector<std::uint8_t> encode_vm_bytecode(const VmInput& header, std::uint16_t number,
                                             std::span<const std::uint16_t> words) {
  VmInput bare = header;
  // Without events encode_vm_input writes just the header, so the number and the words land right
  // behind it, where decode_vm_bytecode looks for them.
  bare.events.clear();
  std::vector<std::uint8_t> out(kBytecodeMagic.begin(), kBytecodeMagic.end());
  const auto head = encode_vm_input(bare);
  out.insert(out.end(), head.begin(), head.end());
  auto u16 = [&](std::uint16_t w) {
    out.push_back(static_cast<std::uint8_t>(w));
    out.push_back(static_cast<std::uint8_t>(w >> 8));
  };
  u16(number);
  for (const std::uint16_t w : words) u16(w);
  return out;
}

}  // namespace tovel::event::test
