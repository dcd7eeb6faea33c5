// The gate's screens: the keyword screen with its status window and markers, the
// Word List and history lists, and the Root Towns' marks.
#include "gate_flow.h"

namespace tovel::fieldui {

void gate_words_draw(FieldUiState&, FieldUiFrame&) {}
void gate_list_draw(FieldUiState&, FieldUiFrame&) {}
void gate_town_draw(FieldUiState&, FieldUiFrame&) {}

}  // namespace tovel::fieldui
