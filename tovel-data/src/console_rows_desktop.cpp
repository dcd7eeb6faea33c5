// The console rows of the new game's and the desktop's records. The character row is
// known member for member with its offsets, as the save's record is written back at them;
// the others by their members' places and the names the tables override.
#include "console_rows_parts.h"

namespace tovel::store {

namespace {

constexpr std::string_view kText = "opt(text)";
constexpr std::string_view kLines = "opt(list(text))";
constexpr std::string_view kSentence = "list(text)";

}  // namespace

void add_desktop_rows(std::vector<ConsoleRow>& r) {
  std::vector<ConsoleMember> character{{{}, 0, kText}, {{}, 4, kText}, {{}, 8, "i32"}, {{}, 12, "i16"},
                                       {{}, 14, "i16"}, {{}, 16, "i16"}, {{}, 20, "i32"}, {{}, 24, "u32"},
                                       {{}, 28, "u32"}, {{}, 32, "i32"}, {{}, 36, "i16"}, {{}, 38, "i16"},
                                       {{}, 40, "{i16,i16,i16,i16,i16,i16,i16,i16,i16,i16,i16,i16,i16,i16,i16,i16}"}};
  for (std::uint32_t k = 0; k < 6; ++k) character.push_back({{}, 200 + 2 * k, "i16"});
  character.push_back({{}, 212, "u32"});
  character.push_back({{}, 216, "i16"});
  character.push_back({{}, 218, "i16"});
  r.push_back({"qrSpcParamData", std::move(character)});
  r.push_back({"qrTradeList", {{{}, 0, "{i16,u8,u8}"}, {{}, 4, "i32"}}});

  r.push_back({"WallData", {{{}, {}, kText}, {{}, {}, "i32"}, {{}, {}, kText}, {{}, {}, kText}, {"comment", {}, kLines}}});
  r.push_back({"WaveData",
               {{{}, {}, kText}, {{}, {}, "i32"}, {{}, {}, "i32"}, {{}, {}, "i32"}, {"comment", {}, kLines}, {{}, {}, "i32"}}});
  r.push_back({"StrData", {{{}, {}, kText}, {"comment", {}, kLines}, {{}, {}, "i32"}}});
  r.push_back({"HtmlData", {{{}, {}, "i32"}, {{}, {}, "i32"}, {{}, {}, kText}, {{}, {}, kText}, {{}, {}, kText}, {{}, {}, "i32"}}});

  r.push_back({"qrMailData", {{{}, {}, "i32"}, {{}, {}, "i32"}, {{}, {}, "i32"}, {{}, {}, kText}, {{}, {}, kText},
                              {{}, {}, "i32"}, {"sentence", {}, kSentence}}});
  r.push_back({"qrReMailData", {{{}, {}, "i32"}, {{}, {}, kText}, {{}, {}, kText}, {"sentence", {}, kSentence}}});

  r.push_back({"qrSRData", {{{}, {}, "i32"}, {{}, {}, "i32"}, {{}, {}, kText}}});
  r.push_back({"qrSRDataGrp", {{"data", {}, "opt(list({i32,i32,opt(text)}))"}, {{}, {}, kText}}});
  r.push_back({"qrBBSMsgList", {{{}, {}, "i32"}, {{}, {}, kText}, {{}, {}, kText}, {"message", {}, kSentence}}});
  r.push_back({"qrBBSThreadList", {{{}, {}, kText}, {"msg_list", {}, "opt(list({i32,opt(text),opt(text),list(text)}))"}}});
}

}  // namespace tovel::store
