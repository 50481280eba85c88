/*
 * Turns seconds since the Unix epoch into the GMT date text of HTTP headers by calendar arithmetic
 * alone, so neither time zone nor locale affects it.
 */
#include "dashboard/http_date.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace ffb {

std::string http_date(double seconds_since_epoch) {
    using namespace std::chrono;
    // Sunday is first because c_encoding() gives it 0; months count from 1, hence the - 1 at their
    // lookup.
    static constexpr const char* WEEKDAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Rounds down, so -0.5 becomes -1, 23:59:59 on 31 Dec 1969; the cast alone would give 0.
    const sys_seconds time{seconds(static_cast<long long>(std::floor(seconds_since_epoch)))};
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT",
                  WEEKDAYS[weekday{day}.c_encoding()], static_cast<unsigned>(date.day()),
                  MONTHS[static_cast<unsigned>(date.month()) - 1], static_cast<int>(date.year()),
                  static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

}  // namespace ffb
