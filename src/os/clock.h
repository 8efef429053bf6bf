// The date as the program reads it, and the time that passes while it
// waits: from the machine's clocks, or fixed under test.
#pragma once

#include <cstdint>

#include "text/text_value.h"

namespace folix {

struct CalendarDate {
  int year = 1980;
  int month = 1;
  int day = 1;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The local date at the moment of the call; nothing is cached.
  virtual CalendarDate today() const = 0;
  // Milliseconds from an arbitrary start, on a clock that setting the date
  // does not move: for how long a wait has lasted.
  virtual std::int64_t elapsedMilliseconds() const = 0;
  // Sleeps about milliseconds; a signal may end it sooner.
  virtual void pause(int milliseconds) const = 0;
};

class SystemClock final : public Clock {
 public:
  CalendarDate today() const override;
  std::int64_t elapsedMilliseconds() const override;
  void pause(int milliseconds) const override;
};

// The date as mm-dd-yyyy: ten characters, leading zeros, the full year.
TextValue todayText(const Clock& clock);

}  // namespace folix
