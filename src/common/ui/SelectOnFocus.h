#pragma once

class QLineEdit;

// A box holding a number the clerk usually replaces (0.00, 1.00, 0): when it
// takes the focus, by keyboard or by mouse, its whole text is selected, so
// that what is typed replaces the number instead of being appended to it.
// After Enter (a scan's end) the text stays selected for the next scan.
namespace SelectOnFocus {

void install(QLineEdit* box);

} // namespace SelectOnFocus
