/*
 * Sets the machine's real-time clock to a date, keeping the present time of day to the second.
 */
#include "common/Clock.h"

#include <ctime>

bool SystemClock::setDate(const QDate& date) {
    if (!date.isValid())
        return false;
    const QDateTime when(date, QTime::currentTime());
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(when.toSecsSinceEpoch());
    return clock_settime(CLOCK_REALTIME, &ts) == 0;
}
