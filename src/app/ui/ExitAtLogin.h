#pragma once

#include <functional>

class QCoreApplication;

// With BOOKSHOP_EXIT_AT_LOGIN=1 the program ends as soon as the first login
// window is on screen, printing its peak memory ("peak-kib N"): how the
// benchmark measures the start. Nothing is written to the shop; `close` runs
// first and leaves the folder as a program closed at its login window would
// (database closed, folder lock given back), so the next measured start is a
// start after a clean end, not one after a crash. Without the variable this
// does nothing.
void exitAtLoginWhenAsked(QCoreApplication& app, std::function<void()> close);
