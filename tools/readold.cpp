// bookshop-readold: reads an old shop's Access file in a process of its own
// (see OldShopReader); the program runs it so that a file crafted to crash
// or stall the Access reader takes only this process with it.
#include "store/OldShopReader.h"

int main(int argc, char* argv[]) {
    return OldShopReader::runReader(argc, argv);
}
