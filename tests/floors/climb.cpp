// Compiled as part of the members floor, this reaches for the rental desk, a
// floor above: the build must refuse it (floor_check.sh).
#include "rental/RentalDesk.h"

int climb() { return 0; }
