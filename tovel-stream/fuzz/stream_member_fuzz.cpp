// A member's bytes through the header check and rename, then the joined archive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tovel/stream/load.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tovel::stream::StreamTableEntry entry;
  entry.name = {'s', 't', 'r', '1', '0', '7', '0'};
  auto member = tovel::stream::check_stream_member({data, data + size}, "STREAM/STR1.BIN", 0x800, entry);
  if (!member) return 0;
  // An accepted member must answer to the table entry's name, whatever the input called it, since
  // the load below looks it up by that name.
  if (tovel::stream::member_stem(*member) != "str1070") std::abort();
  // The same member twice tries duplicate names; the join may refuse them, but a joined archive
  // must not be empty.
  std::vector<tovel::stream::StreamMember> members{*member, *member};
  if (auto archive = tovel::stream::build_member_archive(members)) {
    if ((*archive)->members().empty()) std::abort();
    (void)tovel::stream::load_stream_file(**archive, "str1070");
  }
  return 0;
}
