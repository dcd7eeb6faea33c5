/*
 * Passes each layout on to layout::shape and adds no rules.
 */
#include "record_shapes.h"

namespace tovel::test {

std::string layout_shape(const Layout& layout) { return layout::shape(layout); }

}  // namespace tovel::test
