/*
 * Converts between seconds since 1970 and file times, and reads and formats dates through the
 * platform calendar. The Mac and ISO 8601 readers both end in VKFileTimeFromUnixSeconds, so its
 * range checks decide what becomes 0. Formatting goes the other way through VKFileTimeSeconds,
 * where 0 turns into the present moment.
 */
#include "engine/foundation/io/VKFileTime.h"

#include <cstring>
#include <optional>
#include <string>

#include "engine/foundation/strings/VKString.h"
#include "platform/Calendar.h"

namespace {

// The form without a zone takes 19 bytes, so 20 is the shortest text that can carry one, as with a
// closing "Z".
constexpr size_t kLengthWithZone = 20;
constexpr char kDefaultFormat[] = "yyyy'-'MM'-'dd'T'HH':'mm':'ss";

}  // namespace

uint64_t VKFileTimeFromUnixSeconds(int64_t seconds) {
  if (seconds < 0) return 0;
  uint64_t sinceEpoch = 0;
  uint64_t ticks = 0;
  // The product is what can overflow: 64 bits hold about 1.8e12 seconds' worth of ticks.
  if (__builtin_add_overflow(static_cast<uint64_t>(seconds),
                             static_cast<uint64_t>(kVKSecondsFrom1601To1970), &sinceEpoch) ||
      __builtin_mul_overflow(sinceEpoch, kVKFileTimeTicksPerSecond, &ticks)) {
    return 0;
  }
  return ticks;
}

uint64_t VKMacSecondsToFileTime(uint32_t seconds) {
  // Widening to signed 64 bits first lets 0 become -2082844800, which is then rejected, instead of
  // wrapping round.
  return VKFileTimeFromUnixSeconds(static_cast<int64_t>(seconds) - kVKSecondsFrom1904To1970);
}

uint64_t VKFileTimeFromISO8601(const char *text, bool withZone) {
  if (text == nullptr) return 0;
  std::optional<int64_t> seconds = ardix::platform::ParseISO8601DateInUTC(
      text, withZone || std::strlen(text) >= kLengthWithZone);
  return seconds ? VKFileTimeFromUnixSeconds(*seconds) : 0;
}

int64_t VKFileTimeSeconds(uint64_t fileTime) {
  return fileTime == 0 ? ardix::platform::CurrentSecondsSince1970()
                       : static_cast<int64_t>(fileTime / kVKFileTimeTicksPerSecond) -
                             kVKSecondsFrom1601To1970;
}

VKString *VKFormatFileTime(uint64_t fileTime, const char *format) {
  return VKFormatFileTimeSeconds(VKFileTimeSeconds(fileTime), format);
}

VKString *VKFormatFileTimeSeconds(int64_t seconds, const char *format) {
  // The default form is read by programs (it goes into IDML), so it keeps
  // ASCII digits and the Gregorian calendar whatever the user's locale; a
  // caller's own format follows the user's locale.
  const std::string text = format != nullptr
                               ? ardix::platform::FormatDateInLocalTimeZone(
                                     seconds, format, ardix::platform::DateLocale::user)
                               : ardix::platform::FormatDateInLocalTimeZone(
                                     seconds, kDefaultFormat, ardix::platform::DateLocale::posix);
  return new VKString(text.c_str());
}
