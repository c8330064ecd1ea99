#pragma once

class QAbstractButton;
class QDateEdit;
class QLineEdit;
class QWidget;

// The keys a clerk uses without the mouse, the same in every window of the
// counter: Escape leaves a window as its 退出 button does, Enter in a box does
// the window's main command, and a date box is passed with one Tab.
namespace FormKeys {

// Escape closes the window (through close(), so its close handling runs).
void closeOnEscape(QWidget* window);
// Enter in the box clicks the button, as a mouse would: the focus moves to the
// button first (so leaving the box does what it always does), then comes back
// to the box if the window is still open. Nothing happens while the button is
// hidden or disabled.
void enterClicks(QLineEdit* box, QAbstractButton* button);
// Tab and Shift+Tab leave the date box instead of walking its year, month and
// day; the arrow keys and typing still move between them.
void oneTabStop(QDateEdit* box);

} // namespace FormKeys
