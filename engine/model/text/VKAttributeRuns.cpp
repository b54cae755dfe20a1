#include "engine/model/text/VKAttributeRuns.h"

#include <utility>

void VKAttributesRun::takeOver(VKAttributesRun *other) {
  if (other == nullptr || other == this) return;
  VKAttributesRunRec &source = other->record;
  record.appliedStyle = source.appliedStyle;
  record.start = source.start;
  record.end = source.end;
  record.lastValue = source.lastValue;
  record.attributes = std::move(source.attributes);
  record.native = source.native;
}
