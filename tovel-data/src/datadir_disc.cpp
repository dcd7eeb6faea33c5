/*
 * Opens a disc image just to learn its port folder, and gives nothing when the image does not
 * open.
 */
#include "tovel/data/datadir.h"
#include "tovel/data/disc_source.h"

namespace tovel {

std::optional<DataDir::Path> DataDir::data_for_disc(const Path& image) {
  auto source = DiscSource::open_image(image);
  if (!source) return std::nullopt;
  return source->port_folder();
}

}  // namespace tovel
