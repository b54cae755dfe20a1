#include <cstring>
#include <string>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/fonts/IDMLFontWriter.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/preferences/IDMLPreferenceWriter.h"
#include "engine/idml_writer/styles/IDMLWriterStyleRows.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/idml_writer/values/VKEnumNormalizers.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"
#include "engine/model/styles/VKStylesGroup.h"

namespace {

// The application's region code for Japan.
constexpr int32_t kJapanRegionCode = 14;
constexpr int32_t kVersionParagraphSpacing = vkInDesignVersion::kVersion14;
constexpr double kTrackingUnlimited = 100000000;

bool isStringValue(const VKAttributeValue *value) {
  return value->type == kVKAttributeTypeString && value->value.object != nullptr;
}

VKString *stringOf(const VKAttributeValue *value) {
  return static_cast<VKString *>(value->value.object);
}

bool isTextColorAttribute(int32_t id) {
  switch (id) {
    case kVKUseRuleAboveColor:
    case kVKUseRuleBelowColor:
    case kVKUseRuleAboveGapColor:
    case kVKUseRuleBelowGapColor:
    case kVKUseUnderlineColor:
    case kVKUseUnderlineGapColor:
    case kVKUseStrikeThroughColor:
    case kVKUseStrikeThroughGapColor:
    case kRubyFill:
    case kRubyStroke:
    case kKentenFillColor:
    case kKentenStrokeColor:
      return true;
    default:
      return false;
  }
}

// Stroke types whose first half is the stroke-type id.
bool strokeTypeComesFirst(int32_t id) {
  switch (id) {
    case kStrokeTypeID:
    case kStrokeCornerAdjustmentID:
    case kLeftBorderStrokeType:
    case kRightBorderStrokeType:
    case kTopBorderStrokeType:
    case kBottomBorderStrokeType:
    case kStartRowStrokeType:
    case kEndRowStrokeType:
    case kStartColumnStrokeType:
    case kEndColumnLineStyle:
      return true;
    default:
      return id >= kLeftEdgeStrokeType && id <= kBottomEdgeStrokeType;
  }
}

int32_t kerningMethodCode(int32_t code, int32_t extraWord) {
  if (code >= 0 && code <= 5) return code;
  switch (code) {
    case 545:
      return 2;
    case 15972:
      return 1;
    case 15973:
      return 5;
    case 79875:
      return extraWord == 1 || extraWord == 2 || extraWord == 4 ? extraWord : 0;
    default:
      return 2;
  }
}

const char *composerName(int32_t code) {
  switch (code) {
    case 8193:
      return "HL Single";
    case 8208:
      return "HL Composer J";
    case 8209:
      return "HL Single J";
    case 8312:
      return "HL Composer Optyca";
    case 8313:
      return "HL Single Optyca";
    default:
      return "HL Composer";
  }
}

struct FontStyleAlias {
  const char *name;
  const char *style;
};

constexpr FontStyleAlias kStoneSerifStyles[] = {
    {"Stone Serif", "Medium"},
    {"Stone Serif Bold", "Bold"},
    {"Stone Serif Italic", "Italic"},
    {"Stone Serif Bold Italic", "Bold Italic"},
    {"Stone Serif Semibold", "Semibold"},
    {"Stone Serif Semibold Italic", "Semibold Italic"},
};

// The value text and type of one attribute, built by the rules.
struct ValueText {
  std::string value;
  const char *type = "";
  bool writeEmpty = false;

  void setEnumeration(int32_t table, int32_t code) {
    type = "enumeration";
    value = VKEnumValueName(table, code);
  }
};

}  // namespace

const VKAttributeValue *IDMLValueWriter::attributeForID(const VKBinaryDict *attributes,
                                                        int32_t attributeID) {
  if (attributes == nullptr) return nullptr;
  const VKAttribute *attribute =
      static_cast<const VKAttribute *>(attributes->objectForKey(attributeID));
  return attribute ? &attribute->attributeValue : nullptr;
}

int32_t IDMLValueWriter::writeSchemaAttributes(const VKBinaryDict *attributes,
                                               const VKIDMLSchemaEntry *schema, bool properties) {
  if (attributes == nullptr) return 0;
  for (int64_t index = 0; index < attributes->count(); ++index) {
    const VKAttribute *attribute =
        static_cast<const VKAttribute *>(attributes->objectAtIndex(index));
    if (attribute == nullptr || attribute->attributeValue.type == kVKAttributeTypeNone) continue;
    const VKIDMLSchemaEntry *entry =
        VKIDMLSchemaEntryByKey(schema, attribute->attributeValue.attributeId);
    if (entry == nullptr || entry->key == 0 || entry->valueType == 0) continue;
    if (entry->flags & kVKIDMLFlagNotWrittenGenerically) continue;
    if (((entry->flags & kVKIDMLFlagProperty) != 0) != properties) continue;
    writeAttributeValue(&attribute->attributeValue, entry, entry->valueType);
  }
  return 0;
}

int32_t IDMLValueWriter::writeAttributeValue(const VKAttributeValue *value,
                                             const VKIDMLSchemaEntry *entry, int32_t valueType) {
  const int32_t id = value->attributeId;
  const int32_t table = entry->enumerationTable;
  const double number = idmlStyleRows::numericValue(value);
  const int32_t code = static_cast<int32_t>(number);
  const int32_t extraWord = value->fontType;
  ValueText text;

  switch (valueType) {
    case kVKIDMLValueBoolean:
    case kVKIDMLValueUnderline:
      if (table != 0) {
        text.setEnumeration(table, code);
      } else {
        text.value = (static_cast<int64_t>(number) & 0xFF) != 0 ? "true" : "false";
      }
      break;

    case kVKIDMLValueShortInteger:
      if (table == 0) {
        if (id == kRubyFlag && code == 0 &&
            context.preferences->applicationRegionCode() != kJapanRegionCode)
          return 0;
        text.value = std::to_string(code);
      } else if (id == kRubyOverprintFill || id == kRubyOverprintStroke ||
                 id == kKentenOverprintFill || id == kKentenOverprintStroke) {
        if (code == 65535 || code == -1) {
          text.setEnumeration(vkIDMLEnumTable::kAdornmentOverprint, 0);
        } else {
          text.value = VKEnumValueName(vkIDMLEnumTable::kAdornmentOverprint, code);
        }
      } else if (id == kKentenCustomCharacter && code == 0) {
        text.writeEmpty = true;
      } else if (id == kSpanSplitColumnCountID) {
        if (code == 0) return 0;
        if (code == 1) {
          text.setEnumeration(vkIDMLEnumTable::kSpanColumnCountOptions, 1);
        } else {
          text.type = "short";
          text.value = std::to_string(code);
        }
      } else {
        text.value = VKEnumValueName(table, static_cast<int16_t>(code));
      }
      break;

    case kVKIDMLValueInteger:
    case kVKIDMLValueDropCapDetail:
      if (table != 0) {
        text.setEnumeration(table, code);
      } else {
        text.value = std::to_string(code);
      }
      break;

    case kVKIDMLValueReal: {
      double written = number;
      if (entry->flags & kVKIDMLFlagPercentage) {
        if (id == kRubyParentScalingPercent) {
          written = number <= 0 ? 66 : 100 * number;
        } else if (number != -1) {
          written = 100 * number;
        }
      } else if (entry->flags & (kVKIDMLFlagTracking | kVKIDMLFlagKerning)) {
        if (number == kTrackingUnlimited) {
          text.value = "1e+11";
          break;
        }
        written = 1000 * number;
      }
      if (id == kLeadingID) {
        if (number <= 0) {
          text.setEnumeration(vkIDMLEnumTable::kLeading, 0);
          break;
        }
        text.type = "unit";
      } else if (id == kSameParaStyleSpacing) {
        if (targetVersion < kVersionParagraphSpacing) return 0;
        if (number < 0) {
          text.type = "enumeration";
          text.value = "SetIgnore";
          break;
        }
        text.type = "unit";
      }
      text.value = VKFormatIDMLNumber(kVKIDMLNumberDigits, written);
      break;
    }

    case kVKIDMLValuePoint:
      text.value = VKFormatIDMLNumber(kVKIDMLNumberDigits, value->value.real) + " " +
                   VKFormatIDMLNumber(kVKIDMLNumberDigits, value->second.real);
      break;

    case kVKIDMLValueNamedObject:
      if (id == kKerningMethodID) {
        text.value =
            kVKBuiltInNamePrefix + std::string(VKEnumValueName(vkIDMLEnumTable::kKerningMethod,
                                                               kerningMethodCode(code, extraWord)));
      } else if (id == kComposerID) {
        text.value = composerName(code);
      } else {
        return 0;
      }
      break;

    case kVKIDMLValueIdReference:
      if (table != 0) {
        int32_t setCode = code;
        if (id == kMojikumi) {
          setCode = context.preferences->mojikumiSetCode(code);
          // A custom table is referenced by its name; one without a name
          // takes the first set.
          if (setCode == -1 && documentData && documentData->mojikumiTables) {
            const std::string reference = context.preferences->mojikumiTableReference(code);
            if (!reference.empty()) {
              text.type = "object";
              text.value = reference;
              break;
            }
            setCode = 0;
          }
        } else if (id == kKinsokuSet) {
          setCode = context.preferences->kinsokuSetCode(code);
        }
        text.setEnumeration(table, setCode);
      } else if (id == kAppliedLanguageID) {
        text.value = kVKBuiltInNamePrefix + languageName(code);
      } else if (id == kAppliedNumberingList) {
        text.type = "object";
        if (isStringValue(value)) {
          text.value = "NumberingList/" + VKEscapeIDMLName(stringOf(value), kVKEscapeSet17);
        } else {
          text.value = std::string("NumberingList/") + (code == 0 ? kVKBuiltInNamePrefix : "") +
                       context.preferences->numberingListName(code);
        }
      } else if (id == kBulletsCharacterStyle || id == kNumberingCharacterStyle) {
        text.type = "object";
        const VKStylesGroup *group =
            documentData ? static_cast<const VKStylesGroup *>(documentData->characterStyleGroup)
                         : nullptr;
        if (isStringValue(value)) {
          // Escaped as the style's own Self is, so that a name holding ":" names it.
          text.value = "CharacterStyle/" + VKEscapeIDMLName(stringOf(value), kVKEscapeSet17);
        } else if (code != 0 && group) {
          text.value = "CharacterStyle/" +
                       styleReferenceName(group->record.styles.get(), code, kVKEscapeSet17);
        } else {
          text.value = "CharacterStyle/$ID/[No character style]";
        }
      } else {
        return 0;
      }
      break;

    case kVKIDMLValueColor:
      text.type = "object";
      if (isTextColorAttribute(id) && code == 0) {
        text.type = "string";
        text.value = "Text Color";
      } else if ((id == kVKUseParagraphBorderColor || id == kVKUseParagraphBorderGapColor) &&
                 code == 0) {
        text.value = "Swatch/None";
      } else {
        text.value = context.swatches->colorReferenceName(code);
      }
      break;

    case kVKIDMLValueString:
    case kVKIDMLValueRubyString:
    case kVKIDMLValueFontStyle:
    case kVKIDMLValueNamedGrid:
      if (value->type != kVKAttributeTypeString) {
        if (table != 0) text.setEnumeration(table, code);
        break;
      }
      if (!isStringValue(value)) {
        text.writeEmpty = true;
        break;
      }
      if (table != 0 && stringOf(value)->length() == 0) break;
      if (id == kAppliedNamedGrid) {
        text.value = "n";
      } else if (id == kVKIDMLKeyAppliedCharacterStyle || id == kVKIDMLKeyAppliedParagraphStyle) {
        text.value =
            (id == kVKIDMLKeyAppliedCharacterStyle ? "CharacterStyle/" : "ParagraphStyle/") +
            VKEscapeIDMLName(stringOf(value), kVKEscapeSet1);
      } else {
        text.type = "string";
        text.value = VKEscapeIDMLString(stringOf(value), kVKEscapeSet1);
        if (valueType == kVKIDMLValueFontStyle) {
          for (const FontStyleAlias &alias : kStoneSerifStyles) {
            if (text.value == alias.name) text.value = alias.style;
          }
          if (text.value.empty()) {
            if (extraWord == 3) {
              text.writeEmpty = true;
            } else {
              text.value = extraWord == 2 || extraWord == 8 ? "R" : "$ID/Regular";
            }
          }
        }
      }
      break;

    case kVKIDMLValueFont: {
      text.type = "string";
      if (code == 0) {
        text.value = kVKBuiltInNamePrefix;
        break;
      }
      int32_t familyKind = 0;
      text.value = context.fonts->fontFamilyName(code, &familyKind);
      if (text.value == "StoneSerif") text.value = "ITC Stone Serif";
      break;
    }

    case kVKIDMLValueStrokeType: {
      bool typeFirst = strokeTypeComesFirst(id);
      int32_t strokeTypeID = typeFirst ? value->value.pair[0] : value->value.pair[1];
      int32_t customID = typeFirst ? value->value.pair[1] : value->value.pair[0];
      text.type = "object";
      text.value = strokeStyleName(strokeTypeID, customID);
      break;
    }

    case kVKIDMLValueCharacterAlignment:
      text.setEnumeration(vkIDMLEnumTable::kCharacterAlignment, code);
      break;

    case kVKIDMLValueBulletCharacter:
      indent(depth);
      beginElement("BulletChar");
      writeAttribute("BulletCharacterType",
                     VKEnumValueName(vkIDMLEnumTable::kBulletCharacterType, value->value.pair[0]));
      writeIntAttribute("BulletCharacterValue", value->value.pair[1]);
      closeTag(true);
      return 0;

    case kVKIDMLValueNumberingFormat:
      text.type = "string";
      text.value = numberingFormatName(value->value.pair[0]);
      break;

    case kVKIDMLValueRestartPolicies:
      indent(depth);
      beginElement("NumberingRestartPolicies");
      writeAttribute("RestartPolicy",
                     VKEnumValueName(vkIDMLEnumTable::kRestartPolicy, value->value.pair[0]));
      writeIntAttribute("LowerLevel", value->value.pair[1]);
      writeIntAttribute("UpperLevel", value->second.int32);
      closeTag(true);
      return 0;

    case kVKIDMLValueCornerOption:
      text.setEnumeration(table, VKNormalizeCornerOption(code));
      break;

    case kVKIDMLValueTabList:
      return writeTabListProperty(value->type == kVKAttributeTypeObject
                                      ? static_cast<const VKData *>(value->value.object)
                                      : nullptr);

    case kVKIDMLValueCustomGlyph:
    case kVKIDMLValueNestedStyles:
    case kVKIDMLValueOpenTypeFeatures:
    case kVKIDMLValueLineStyles:
    case kVKIDMLValueGrepStyles:
      return 0;

    default:
      if (table == 0) return 0;
      text.setEnumeration(table, code);
      break;
  }

  if (text.value.empty() && !text.writeEmpty) return 0;
  if (!(entry->flags & kVKIDMLFlagProperty)) {
    writeAttribute(entry->name, text.value);
    return 0;
  }
  if (*text.type == 0) return 0;
  indent(depth);
  beginElement(entry->name);
  writeAttribute("type", text.type);
  writeChar('>');
  writeString(text.value);
  endElement(entry->name);
  return 0;
}
