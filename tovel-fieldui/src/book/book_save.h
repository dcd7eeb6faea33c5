#pragma once
// The save block of the frame a book runs in: a book never runs without one.
namespace tovel {
class SaveData;
}
namespace tovel::fieldui {
struct FieldUiFrame;
}

namespace tovel::fieldui::book {

SaveData& book_save(const FieldUiFrame& frame);

}  // namespace tovel::fieldui::book
