/*
 * Turns the clock into the local time of day as a fraction of a day, and turns such a fraction
 * back into locale text with strftime's %X; both use the same milliseconds per day, so a
 * difference of two CurrentTime readings formats as hours, minutes and seconds.
 */
#include "tools/tool_time.hpp"

#include <clocale>
#include <cmath>
#include <ctime>

namespace morvane {

namespace {
constexpr long long kMillisecondsPerDay = 86400000LL;
}

void AdoptUserTimeLocale() { std::setlocale(LC_TIME, ""); }

double CurrentTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  const long long ms = ((local.tm_hour * 60LL + local.tm_min) * 60LL + local.tm_sec) * 1000LL + now.tv_nsec / 1000000;
  return static_cast<double>(ms) / static_cast<double>(kMillisecondsPerDay);
}

std::string TimeToText(double days) {
  // floor keeps only the fraction, so a negative difference of -0.25 becomes 0.75 (18:00:00); the
  // modulo folds a value rounded up to a full day back to zero.
  long long ms = std::llround((days - std::floor(days)) * static_cast<double>(kMillisecondsPerDay));
  ms %= kMillisecondsPerDay;
  const long long seconds = ms / 1000;
  std::tm t{};
  t.tm_hour = static_cast<int>(seconds / 3600);
  t.tm_min = static_cast<int>(seconds / 60 % 60);
  t.tm_sec = static_cast<int>(seconds % 60);
  // A valid day of the month and year give strftime a complete date to format from.
  t.tm_mday = 1;
  t.tm_year = 100;
  char text[128];
  const std::size_t length = std::strftime(text, sizeof text, "%X", &t);
  return std::string(text, length);
}

}  // namespace morvane
