#pragma once
// UTF-8 checks for text that comes from outside: command lines and files.
#include <string>
#include <string_view>

namespace tovel::utf8 {

bool valid(std::string_view bytes);
// The text with each ill-formed part replaced by U+FFFD, one per maximal ill-formed
// subsequence as Unicode recommends.
std::string lossy(std::string_view bytes);

}  // namespace tovel::utf8
