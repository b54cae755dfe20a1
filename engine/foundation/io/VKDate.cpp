/*
 * Reads the platform's calendar once per refresh and fills the date from that single snapshot, so
 * its seven fields cannot straddle two different moments.
 */
#include "engine/foundation/io/VKDate.h"

#include "platform/Calendar.h"

VKDate::VKDate() { setCurrentDate(); }

void VKDate::setCurrentDate() {
  const ardix::platform::CalendarFields fields = ardix::platform::CurrentCalendarFields();
  year = static_cast<int16_t>(fields.year);
  month = static_cast<int16_t>(fields.month);
  day = static_cast<int16_t>(fields.day);
  hour = static_cast<int16_t>(fields.hour);
  minute = static_cast<int16_t>(fields.minute);
  second = static_cast<int16_t>(fields.second);
  weekday = static_cast<int16_t>(fields.weekday);
}
