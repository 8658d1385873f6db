// The Drawing tab's commands of the competitors editor.
#include "entries/ui/EZavodni.h"

namespace vesk {

void TfEditZavodnik::btDrawClassClick() {}
void TfEditZavodnik::btDrawAllClick() {}
void TfEditZavodnik::btReadStartSeqClick() {}
void TfEditZavodnik::MoveRow(int) {}
void TfEditZavodnik::btNumbersClick() {}
void TfEditZavodnik::btMakeClassClick() {}

} // namespace vesk
