// Compiled as part of the books floor, this reaches sideways for the members
// floor beside it: the build must refuse it (floor_check.sh).
#include "members/MemberAccounts.h"

int beside() { return 0; }
