// The update check's readers on any bytes: a semantic version that reads back prints
// the same text and orders equal to itself, and the release answer never fails to give
// one of its three answers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tovel/data/fatal.h"
#include "tovel/launcher/semver.h"
#include "tovel/launcher/update_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto v = tovel::SemVer::parse(text)) {
    if (v->text() != text) tovel::fatal("a version printed as another text");
    auto again = tovel::SemVer::parse(v->text());
    if (!again || *again != *v) tovel::fatal("a version did not read back");
    if (*v > *tovel::SemVer::parse("0.1.4") && !(*tovel::SemVer::parse("0.1.4") < *v)) tovel::fatal("order not mirrored");
  }
  auto answer = tovel::check_release("0.1.4", text, "https://host.invalid/releases");
  if (auto* found = std::get_if<tovel::update_answer::Available>(&answer))
    if (!tovel::SemVer::parse(found->info.version)) tovel::fatal("an offered version does not read");
  return 0;
}
