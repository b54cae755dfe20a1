/*
 * Builds the tab stops a new ParagraphStyle starts with.
 */
#include "platform/text/ParagraphStyle.h"

namespace ardix::platform {

std::vector<TextTab> ParagraphStyle::DefaultTabStops() {
  std::vector<TextTab> stops;
  // Counting from 1 puts the stops at 28 to 336, none at 0.
  for (int index = 1; index <= 12; ++index) {
    TextTab tab;
    tab.location = 28.0 * index;
    stops.push_back(tab);
  }
  return stops;
}

}  // namespace ardix::platform
