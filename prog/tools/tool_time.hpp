// Clock of the tools program: the local time of day as a fraction of a day and its text in
// the user's locale (the locale is adopted when the program starts).
#pragma once

#include <string>

namespace morvane {

// Adopts the user's locale for the time format (LC_TIME only).
void AdoptUserTimeLocale();
// Local time of day as a fraction of a day, millisecond resolution.
double CurrentTime();
// A fraction of a day as a time of day in the locale's long time format (hours, minutes,
// seconds). A negative difference (a run across midnight) is taken modulo one day.
std::string TimeToText(double days);

}  // namespace morvane
