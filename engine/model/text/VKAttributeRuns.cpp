#include "engine/model/text/VKAttributeRuns.h"

#include <utility>

void VKAttributesRun::takeOver(VKAttributesRun *other) {
  if (other == nullptr || other == this) return;
  VKAttributesRunRec &source = other->record;
  record.value = source.value;
  record.appliedStyle = source.appliedStyle;
  record.start = source.start;
  record.end = source.end;
  record.values[0] = source.values[0];
  record.values[1] = source.values[1];
  record.leading = source.leading;
  record.pointSize = source.pointSize;
  record.attributes = std::move(source.attributes);
  record.lastValue = source.lastValue;
}
