#include "os/clock.h"

#include <ctime>

namespace folix {

namespace {

TextValue padded(int value, std::size_t width) {
  TextValue digits = numberText(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace

CalendarDate SystemClock::today() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) return {};
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

TextValue todayText(const Clock& clock) {
  const CalendarDate date = clock.today();
  return padded(date.month, 2) + "-" + padded(date.day, 2) + "-" + padded(date.year, 4);
}

}  // namespace folix
