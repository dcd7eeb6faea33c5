#include "tovel/event/script_utils.h"

#include <algorithm>

#include "tovel/event/vm/vm.h"

namespace tovel::event {
namespace {

// The instruction whose one field is the number of the mail it sends.
std::uint16_t mail_type() {
  static const std::uint16_t type = *instruction_type_by_keyword("mail");
  return type;
}

ScriptInstruction mail(std::uint16_t number) {
  ScriptInstruction i{mail_type(), {}};
  i.words[0] = number;
  return i;
}

}  // namespace

// The event machine's own comparison, so scenes and machine can never disagree.
bool comp_holds(std::uint16_t kind, std::int32_t current, std::int32_t wanted) {
  return compare_by(kind, current, wanted);
}

void patch_desktop_mail(std::vector<ScriptEvent>& events, std::uint8_t volume) {
  if (volume != 0 || events.empty()) return;
  const auto event = std::ranges::find(events, std::uint16_t{1}, &ScriptEvent::number);
  if (event == events.end() || event->blocks.empty()) return;
  auto& list = event->blocks.front().instructions;
  // A second pass finds its own insertion and changes nothing.
  if (contains_instruction(list, mail(0x1FF))) return;
  const auto five = std::ranges::find(list, mail(5));
  if (five == list.end()) return;
  ScriptInstruction copy = *five;
  copy.words[0] = 0x1FF;
  list.insert(five, copy);
}

}  // namespace tovel::event
