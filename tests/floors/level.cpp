// Compiled as part of the members floor, this uses its own floor and the ones
// below: it must build (floor_check.sh), or the refusal proves nothing.
#include "common/Money.h"
#include "members/MemberAccounts.h"
#include "store/Database.h"

int level() { return 0; }
