#pragma once
// Generated lists of events for the script file's round trip, its fuzz seeds and its
// benchmark: every instruction, condition and setting with each field at the ends of the
// 16-bit range, and labels, names and message lines of every kind of byte the console's
// texts hold.
#include <cstddef>
#include <string>
#include <vector>

#include "tovel/event/script.h"

namespace tovel::event::test {

// Texts of each byte class: plain ASCII, quotes and backslashes, kanji, half-width kana,
// lone and ill-followed lead bytes, control bytes, codes without a character and codes
// that decode to another code's character.
const std::vector<std::string>& byte_class_texts();

// `count` events numbered with holes; event i draws its fields from seed i, so eleven
// events put every field at every edge value.
std::vector<ScriptEvent> generated_events(std::size_t count);

}  // namespace tovel::event::test
