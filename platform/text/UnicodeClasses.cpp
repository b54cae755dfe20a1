#include "platform/text/UnicodeClasses.h"

#include <unicode/uchar.h>

namespace ardix::platform {

bool IsCombiningMark(char32_t character) {
  const int8_t type = u_charType(static_cast<UChar32>(character));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

}  // namespace ardix::platform
