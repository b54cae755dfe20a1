#include "engine/model/classes/VKPageItemAttributes.h"

#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/attributes/VKAttributeConversion.h"
#include "engine/model/VKIDMLSchemaTable.h"

namespace {

// Indices of the page-item attribute list that the converter writes.
enum PageItemAttributeIndex : int32_t {
  kFillColor = 30,
  kFillTint = 31,
  kOverprintFill = 32,
  kCornerRadius = 33,
  kStrokeWeight = 34,
  kEndCap = 36,
  kEndJoin = 37,
  kStrokeType = 38,
  kStrokeCornerAdjustment = 39,
  kStrokeDashAndGap = 40,
  kLeftLineEnd = 41,
  kRightLineEnd = 42,
  kStrokeColor = 43,
  kStrokeTint = 44,
  kGradientFillStart = 45,
  kGradientFillLength = 46,
  kGradientFillAngle = 47,
  kGradientStrokeStart = 48,
  kGradientStrokeLength = 49,
  kGradientStrokeAngle = 50,
  kOverprintStroke = 51,
  kGapColor = 52,
  kGapTint = 53,
  kOverprintGap = 54,
  kStrokeAlignment = 55,
  kNonprinting = 56,
  kCornerOption = 66,
  kTopLeftCornerOption = 69,
  kTopLeftCornerRadius = 73,
  kTopRightCornerRadius = 74,
  kBottomLeftCornerRadius = 75,
  kBottomRightCornerRadius = 76,
};

class AttributeWriter {
 public:
  AttributeWriter(VKBinaryDict *dictionary, const VKIDMLSchemaEntry *list)
      : dictionary_(dictionary), list_(list) {}

  VKAttributeValue *set(const char *name, const void *value) const {
    return VKSetAttributeByName(dictionary_, list_, name, value);
  }
  void setInteger(const char *name, int32_t value) const { set(name, &value); }
  void setReal(const char *name, double value) const { set(name, &value); }
  void setFlag(const char *name, uint64_t flags, uint64_t bit) const {
    const uint8_t value = (flags & bit) != 0 ? 1 : 0;
    set(name, &value);
  }

 private:
  VKBinaryDict *dictionary_;
  const VKIDMLSchemaEntry *list_;
};

void writeEntry(const AttributeWriter &writer, const VKIDMLSchemaEntry &entry, const VKPageItemRec &item) {
  const char *name = entry.name;
  switch (entry.index) {
    case kFillColor:
      writer.setInteger(name, item.FillColor);
      break;
    case kFillTint:
      writer.setReal(name, item.FillTint);
      break;
    case kOverprintFill:
      writer.setFlag(name, item.itemFlags, kVKPageItemOverprintFill);
      break;
    case kCornerRadius:
    case kTopLeftCornerRadius:
    case kTopRightCornerRadius:
    case kBottomLeftCornerRadius:
    case kBottomRightCornerRadius:
      writer.setReal(name, item.CornerRadius);
      break;
    case kStrokeWeight:
      writer.setReal(name, item.StrokeWeight);
      break;
    case kEndCap:
      writer.setInteger(name, item.EndCap);
      break;
    case kEndJoin:
      writer.setInteger(name, item.EndJoin);
      break;
    case kStrokeType:
      if (VKAttributeValue *stored = writer.set(name, &item.StrokeType)) {
        stored->value.pair[1] = item.strokeStyleID;
      }
      break;
    case kStrokeCornerAdjustment:
      writer.setInteger(name, item.StrokeCornerAdjustment);
      break;
    case kStrokeDashAndGap:
      if (item.dashes) {
        const VKDashes *dashes = item.dashes.get();
        writer.set(name, &dashes);
      }
      break;
    case kLeftLineEnd:
      writer.setInteger(name, item.LeftLineEnd);
      break;
    case kRightLineEnd:
      writer.setInteger(name, item.RightLineEnd);
      break;
    case kStrokeColor:
      writer.setInteger(name, item.StrokeColor);
      break;
    case kStrokeTint:
      writer.setReal(name, item.StrokeTint);
      break;
    case kGradientFillStart:
    case kGradientStrokeStart:
      writer.set(name, item.gradientStart);
      break;
    case kGradientFillLength:
    case kGradientStrokeLength:
      writer.setReal(name, item.gradientLength);
      break;
    case kGradientFillAngle:
    case kGradientStrokeAngle:
      writer.setReal(name, item.gradientAngle);
      break;
    case kOverprintStroke:
      writer.setFlag(name, item.itemFlags, kVKPageItemOverprintStroke);
      break;
    case kGapColor:
      writer.setInteger(name, item.GapColor);
      break;
    case kGapTint:
      writer.setReal(name, item.GapTint);
      break;
    case kOverprintGap:
      writer.setFlag(name, item.itemFlags, kVKPageItemOverprintGap);
      break;
    case kStrokeAlignment:
      writer.setInteger(name, item.StrokeAlignment);
      break;
    case kNonprinting:
      writer.setFlag(name, item.itemFlags, kVKPageItemNonprinting);
      break;
    case kCornerOption:
      writer.setInteger(name, item.CornerOption);
      break;
    case kTopLeftCornerOption:
      // The per-corner options only where the corners are shaped at all.
      if (item.CornerOption != 0 || item.CornerRadius != 0) {
        for (const char *corner : {"TopLeftCornerOption", "TopRightCornerOption", "BottomLeftCornerOption",
                                   "BottomRightCornerOption"}) {
          writer.setInteger(corner, item.CornerOption);
        }
      }
      break;
    default:
      break;
  }
}

}  // namespace

VKBinaryDict *VKWritePageItemAttributes(const VKPageItemRec *item) {
  if (item == nullptr || item->itemKind == kVKPageItemGroup) return nullptr;
  VKBinaryDict *dictionary = item->attributes ? item->attributes.get() : nullptr;
  if (dictionary == nullptr) VKPrepareAttributeDictionary(&dictionary);
  const VKIDMLSchemaEntry *list = VKIDMLSchemaElement(kVKPageItemAttributeKind);
  if (list == nullptr) return dictionary;
  const AttributeWriter writer(dictionary, list);
  for (const VKIDMLSchemaEntry *entry = list; entry->index != -1; ++entry) writeEntry(writer, *entry, *item);
  return dictionary;
}
