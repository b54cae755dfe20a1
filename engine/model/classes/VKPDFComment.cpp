/*
 * Picks a comment type from an annotation's base type and an exact, case-sensitive match of its
 * intent text. It keeps no state, and a null or unknown intent matches nothing.
 */
#include "engine/model/classes/VKPDFComment.h"

#include <cstring>

namespace {

bool intentIs(const char *intent, const char *text) {
  return intent != nullptr && std::strcmp(intent, text) == 0;
}

}  // namespace

int32_t VKPDFCommentTypeForIntent(int32_t baseType, const char *intent) {
  switch (baseType) {
    case kVKPDFCommentFreeText:
      if (intentIs(intent, "Callout")) return kVKPDFCommentCallout;
      if (intentIs(intent, "Typewritten Text")) return kVKPDFCommentTypewriter;
      return kVKPDFCommentFreeText;
    case kVKPDFCommentLine:
      return intentIs(intent, "LineArrow") ? kVKPDFCommentLineArrow : kVKPDFCommentLine;
    case kVKPDFCommentPolygon:
      return intentIs(intent, "PolygonCloud") ? kVKPDFCommentPolygonCloud : kVKPDFCommentPolygon;
    // Both codes take the same path, so a base type of 5 without "Replace" comes back as 6.
    case kVKPDFCommentReplaceText:
    case kVKPDFCommentInsertText:
      return intentIs(intent, "Replace") ? kVKPDFCommentReplaceText : kVKPDFCommentInsertText;
    default:
      return baseType;
  }
}
