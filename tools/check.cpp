// bookshop-check: checks a database file in a process of its own (see
// IsolatedCheck); the program runs it on files it has no reason to trust.
#include "store/IsolatedCheck.h"

int main(int argc, char* argv[]) {
    return IsolatedCheck::runChecker(argc, argv);
}
