/*
 * Turns one group's fields into bytes for one volume: the layouts are checked, the volume's
 * program is opened, the values are read and each is encoded into one buffer. An error ends the
 * work at once and no partial buffer is returned. The reading step is a parameter, and the shorter
 * overload supplies the locator's.
 */
#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/gen/group.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/volume.h"

namespace tovel::layout {

std::expected<std::vector<std::uint8_t>, std::string> write_group(const Group& group, Volume volume,
                                                                  const ReadGroup& read_group) {
  // A row the store would misread stops the build before anything is read or written.
  for (const GroupField& field : group.fields)
    if (auto d = check_console_rows(field.layout))
      return std::unexpected(fmt::format("{}.{} ({}): {}", group.name, field.name, volume.upper(), *d));
  auto handle = volume::program(volume.index());
  if (!handle) return std::unexpected(handle.error());
  auto values = read_group(*handle, group, volume.index());
  if (!values) return std::unexpected(values.error());
  // Values and fields are paired by index alone, so a differing count means a mistake in the
  // reader, and goes to `fatal` instead of back to the caller.
  if ((*values)->size() != group.fields.size())
    fatal(fmt::format("{}: {} values for {} fields", group.name, (*values)->size(), group.fields.size()));
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < group.fields.size(); ++i) {
    const GroupField& field = group.fields[i];
    if (auto r = encode(field.layout, (**values)[i], out); !r)
      return std::unexpected(fmt::format("{}.{} ({}): {}", group.name, field.name, volume.upper(), r.error()));
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> write_group(const Group& group, Volume volume) {
  return write_group(group, volume, [](const ProgramHandle& h, const Group& g, std::uint8_t v) {
    return locate::read_group(h, g, v);
  });
}

}  // namespace tovel::layout
