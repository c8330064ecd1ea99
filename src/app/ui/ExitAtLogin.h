#pragma once

class QCoreApplication;

// With BOOKSHOP_EXIT_AT_LOGIN=1 the program ends as soon as the first login
// window is on screen, printing its peak memory ("peak-kib N"): how the
// benchmark measures the start. Nothing is written to the shop. Without the
// variable this does nothing.
void exitAtLoginWhenAsked(QCoreApplication& app);
