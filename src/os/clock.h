// The date as the program reads it: from the machine's local clock, or from
// a fixed date under test.
#pragma once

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
};

class SystemClock final : public Clock {
 public:
  CalendarDate today() const override;
};

// The date as mm-dd-yyyy: ten characters, leading zeros, the full year.
TextValue todayText(const Clock& clock);

}  // namespace folix
