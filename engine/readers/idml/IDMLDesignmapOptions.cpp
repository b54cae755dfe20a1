// designmap.xml: the document-wide option elements and the labels of the
// Document's own Properties block.

#include <cstring>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPropertyTree.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/readers/idml/IDMLDesignmapReader.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLElementReader.h"

namespace vkReader {

namespace {

using designmap::indexIn;

// Fills the option fields of the document data from designmap elements that hold settings, and
// collects the document's labels. The option readers write straight into the document data, or
// into a structure handed in by the caller, so there is no record to insert and a repeated element
// overwrites earlier values. Attributes arrive through the readElementItems callback, and nested
// values through readPropertiesBlock. Names are mostly turned into numbers by their position in a
// list, which makes the list order part of the stored format. Labels take another path: their
// property tree is read whole, then filtered into key and value pairs.
constexpr int64_t kLongestLabelValue = 256;

// Here bit is a position, counted from 0, not a mask. The template serves flag fields of different
// widths; the casts are needed because the operators work on unsigned int, and bit must lie within
// the width of Bits.
template <typename Bits>
void setBit(Bits *flags, unsigned bit, bool on) {
  if (on) {
    *flags = static_cast<Bits>(*flags | (1u << bit));
  } else {
    *flags = static_cast<Bits>(*flags & ~(1u << bit));
  }
}

// For fields that are raw owning pointers. The old string is released and the slot takes over the
// caller's reference without a retain, so the value must be one the caller owns, and a repeated
// attribute does not leak the earlier string.
void replaceString(VKString **slot, VKString *value) {
  VKReleaseAndNull(slot);
  *slot = value;
}

}  // namespace

// Reads the endnote settings in two parts: choices with named values come from the Properties
// block, while texts, switches and the start number come from attributes.
int32_t IDMLDesignmapReader::readEndnoteOption() {
  VKEndnoteOption &options = in_.documentData()->endnoteOption;
  return in_.readElementItems("EndnoteOption", [&](const std::string &name, bool isChild) {
    if (isChild) {
      return in_.readPropertiesBlock("EndnoteOption", [&](VKBinaryDict *block) {
        // Each value goes through the token buffer, so that "$ID/" is dropped.
        auto enumOf = [&](const char *property, std::initializer_list<const char *> names,
                          auto store) {
          VKString *value = designmap::propertyValue(block, property);
          // A property that is absent leaves its option at the value it had.
          if (value == nullptr) return;
          in_.setToken(value->cString());
          value->release();
          store(indexIn(in_.tokenText(), names));
        };
        // Does not go through enumOf because it needs two steps: the footnote style table gives a
        // number, and VKNumberingStyleEnumID turns that into the model's id.
        if (VKString *style = designmap::propertyValue(block, "EndnoteNumberingStyle")) {
          in_.setToken(style->cString());
          style->release();
          options.EndnoteNumberingStyle =
              VKNumberingStyleEnumID(in_.tokenAsEnum(vkIDMLEnumTable::kFootnoteNumberingStyle));
        }
        // "Continuous" is stored as 0 and "StoryRestart" as 1; the calls below work the same way
        // with their own lists.
        enumOf("RestartEndnoteNumbering", {"Continuous", "StoryRestart"},
               [&](int32_t v) { options.RestartEndnoteNumbering = static_cast<int16_t>(v); });
        enumOf("EndnoteMarkerPositioning",
               {"NormalMarker", "SuperscriptMarker", "SubscriptMarker", "RubyMarker"},
               [&](int32_t v) { options.EndnoteMarkerPositioning = static_cast<int16_t>(v); });
        enumOf("ScopeValue", {"StoryScope", "EndnoteDocumentScope"},
               [&](int32_t v) { options.ScopeValue = static_cast<uint16_t>(v); });
        enumOf("FrameCreateOption", {"LoadEndnotePlaceGun", "NewPage"},
               [&](int32_t v) { options.FrameCreateOption = static_cast<uint16_t>(v); });
        enumOf(
            "ShowEndnotePrefixSuffix",
            {"NoPrefixSuffix", "PrefixSuffixReference", "PrefixSuffixMarker", "PrefixSuffixBoth"},
            [&](int32_t v) { options.ShowEndnotePrefixSuffix = static_cast<uint16_t>(v); });
      });
    }
    if (name == "TitleCheck") {
      options.TitleCheck = in_.tokenIsTrue() ? 1 : 0;
    } else if (name == "EndnoteTitle") {
      // EndnoteTitle is a raw pointer in the options, hence replaceString and not an adopting
      // reference.
      replaceString(&options.EndnoteTitle, in_.tokenAsString(nullptr));
    } else if (name == "EndnoteSeparatorText") {
      replaceString(&options.EndnoteSeparatorText, in_.tokenAsString(nullptr));
    } else if (name == "EndnotePrefix") {
      replaceString(&options.EndnotePrefix, in_.tokenAsString(nullptr));
    } else if (name == "EndnoteSuffix") {
      replaceString(&options.EndnoteSuffix, in_.tokenAsString(nullptr));
    } else if (name == "StartEndnoteNumberAt") {
      options.StartEndnoteNumberAt = in_.tokenAsInt();
    } else if (name == "EmptyPageDeletion") {
      options.EmptyPageDeletion = in_.tokenIsTrue() ? 1 : 0;
    }
    // EndnoteTitleStyle, EndnoteTextStyle and EndnoteMarkerStyle have no field
    // in the endnote options, so their style references are left unread; so
    // are EndnoteTextFrame and property names written as attributes.
    return 0;
  });
}

int32_t IDMLDesignmapReader::readLinkedStoryOption() {
  uint8_t &bits = in_.documentData()->linkedStoryOptions;
  // Bit 0 records that the element was present, even if it has no attributes. The named options
  // therefore start at bit 1.
  bits |= 1;
  return in_.readElementItems("LinkedStoryOption", [&](const std::string &name, bool isChild) {
    if (isChild) return IDMLElementReader::kItemNotHandled;
    // The first entry only fills index 0, so the position equals the bit: "UpdateWhileSaving" sets
    // bit 1, value 2, and "ApplyStyleMappings" bit 4, value 16.
    const int32_t bit = indexIn(name, {"", "UpdateWhileSaving", "WarnOnUpdateOfEditedStory",
                                       "RemoveForcedLineBreaks", "ApplyStyleMappings"});
    // An index that is not positive is ignored, which also protects the presence bit from being
    // cleared by an attribute.
    if (bit > 0) setBit(&bits, static_cast<unsigned>(bit), in_.tokenIsTrue());
    return 0;
  });
}

// These flags have no presence bit: the names start at bit 0, so "PreserveOthers" is bit 6, value
// 64.
int32_t IDMLDesignmapReader::readLinkedPageItemOption() {
  uint8_t &bits = in_.documentData()->linkedPageItemOption.flags;
  return in_.readElementItems("LinkedPageItemOption", [&](const std::string &name, bool isChild) {
    if (isChild) return IDMLElementReader::kItemNotHandled;
    static const char *const kNames[] = {"UpdateLinkWhileSaving", "WarnOnUpdateOfEditedPageItem",
                                         "PreserveSizeAndShape",  "PreserveAppearance",
                                         "PreserveInteractivity", "PreserveFrameContent",
                                         "PreserveOthers"};
    for (unsigned bit = 0; bit < std::size(kNames); ++bit) {
      if (name == kNames[bit]) setBit(&bits, bit, in_.tokenIsTrue());
    }
    return 0;
  });
}

// Reads past the element and keeps nothing: attributes are accepted without looking at their
// value, and children are reported as not handled.
int32_t IDMLDesignmapReader::readParaStyleMapping() {
  return in_.readElementItems("ParaStyleMapping", [](const std::string &, bool isChild) {
    return isChild ? IDMLElementReader::kItemNotHandled : 0;
  });
}

int32_t IDMLDesignmapReader::readTaggedPDFPreference() {
  return in_.readElementItems("TaggedPDFPreference", [&](const std::string &name, bool isChild) {
    if (isChild) return IDMLElementReader::kItemNotHandled;
    if (name == "StructureOrder")
      in_.documentData()->StructureOrder =
          indexIn(in_.tokenText(), {"UseArticles", "UseXMLStructure"});
    return 0;
  });
}

// Reads the watermark settings. The font colour comes from the Properties block as a colour name,
// and the rest are attributes.
int32_t IDMLDesignmapReader::readWatermarkPreference() {
  VKWatermarkPreference &watermark = in_.documentData()->watermarkPreference;
  return in_.readElementItems("WatermarkPreference", [&](const std::string &name, bool isChild) {
    if (isChild) {
      return in_.readPropertiesBlock("WatermarkPreference", [&](VKBinaryDict *block) {
        if (VKString *color = designmap::propertyValue(block, "WatermarkFontColor")) {
          // Copied into a std::string so that the name outlives the property's string, which is
          // released before the lookup uses it.
          const std::string colorName(designmap::withoutIDPrefix(color->cString()));
          color->release();
          watermark.WatermarkFontColor =
              VKStockColorIDForEnumName(in_.documentData(), colorName.c_str());
        }
      });
    }
    if (name == "WatermarkVisibility") {
      // The three switches occupy bits 0 to 2 of the watermark's flags.
      setBit(&watermark.flags, 0, in_.tokenIsTrue());
    } else if (name == "WatermarkDoPrint") {
      setBit(&watermark.flags, 1, in_.tokenIsTrue());
    } else if (name == "WatermarkDrawInBack") {
      setBit(&watermark.flags, 2, in_.tokenIsTrue());
    } else if (name == "WatermarkText") {
      replaceString(&watermark.WatermarkText, in_.tokenAsString(nullptr));
    } else if (name == "WatermarkFontFamily") {
      replaceString(&watermark.WatermarkFontFamily, in_.tokenAsString(nullptr));
    } else if (name == "WatermarkFontStyle") {
      replaceString(&watermark.WatermarkFontStyle, in_.tokenAsString(nullptr));
    } else if (name == "WatermarkFontPointSize") {
      watermark.WatermarkFontPointSize = in_.tokenAsInt();
    } else if (name == "WatermarkOpacity") {
      watermark.WatermarkOpacity = in_.tokenAsInt();
    } else if (name == "WatermarkRotation") {
      watermark.WatermarkRotation = in_.tokenAsInt();
    } else if (name == "WatermarkHorizontalPosition") {
      // Both positions are list indexes, so "WatermarkHCenter" and "WatermarkVCenter" are each
      // stored as 1.
      watermark.WatermarkHorizontalPosition =
          indexIn(in_.tokenText(), {"WatermarkHLeft", "WatermarkHCenter", "WatermarkHRight"});
    } else if (name == "WatermarkVerticalPosition") {
      watermark.WatermarkVerticalPosition =
          indexIn(in_.tokenText(), {"WatermarkVTop", "WatermarkVCenter", "WatermarkVBottom"});
    } else if (name == "WatermarkHorizontalOffset") {
      watermark.WatermarkHorizontalOffset = in_.tokenAsDouble();
    } else if (name == "WatermarkVerticalOffset") {
      watermark.WatermarkVerticalOffset = in_.tokenAsDouble();
    }
    return 0;
  });
}

int32_t IDMLDesignmapReader::readConditionalTextPreference() {
  return in_.readElementItems(
      "ConditionalTextPreference", [&](const std::string &name, bool isChild) {
        if (isChild) return IDMLElementReader::kItemNotHandled;
        if (name == "ShowConditionIndicators") {
          in_.documentData()->ShowConditionIndicators = indexIn(
              in_.tokenText(), {"ShowIndicators", "ShowAndPrintIndicators", "HideIndicators"});
        } else if (name == "ActiveConditionSet" && in_.tokenText() == "n") {
          in_.documentData()->ActiveConditionSet = 0;
        }
        return 0;
      });
}

// Fills the structure the caller passes in. The pointer may be null; then no item is handled and
// nothing is stored.
int32_t IDMLDesignmapReader::readAdjustLayoutPreference(VKLayoutAdjustmentPreference *options) {
  return in_.readElementItems("AdjustLayoutPreference", [&](const std::string &name, bool isChild) {
    if (isChild || options == nullptr) return IDMLElementReader::kItemNotHandled;
    // As with the linked story options, index 0 is only filled up, so the five switches take bits
    // 1 to 5: "EnableAdjustLayout" has value 2 and "ImposeFontSizeRestriction" value 32.
    const int32_t bit = indexIn(name, {"", "EnableAdjustLayout", "AllowLockedObjectsToAdjust",
                                       "AllowFontSizeAndLeadingAdjustment",
                                       "EnableAutoAdjustMargins", "ImposeFontSizeRestriction"});
    if (bit > 0) {
      setBit(&options->flags, static_cast<unsigned>(bit), in_.tokenIsTrue());
    } else if (name == "MinimumFontSize") {
      options->MinimumFontSize = in_.tokenAsDouble();
    } else if (name == "MaximumFontSize") {
      options->MaximumFontSize = in_.tokenAsDouble();
    }
    return 0;
  });
}

// Keeps none of the element's settings; the read only moves the input past it.
int32_t IDMLDesignmapReader::readHTMLFXLExportPreference() {
  return in_.readElementItems("HTMLFXLExportPreference", [](const std::string &, bool isChild) {
    return isChild ? IDMLElementReader::kItemNotHandled : 0;
  });
}

int32_t IDMLDesignmapReader::readPublishExportPreference() {
  return in_.readElementItems("PublishExportPreference", [](const std::string &, bool isChild) {
    return isChild ? IDMLElementReader::kItemNotHandled : 0;
  });
}

// Reads the Properties block of the document as a property tree, then walks it: Label properties,
// their KeyValuePair children, and the attributes of each pair. Pairs that pass the filters are
// added to keyValues in file order.
int32_t IDMLDesignmapReader::readDocumentLabels() {
  // An empty block has no tree to read. The flag is cleared so that it does not apply to the next
  // element, and the reader moves on to the next name.
  if (in_.emptyElement()) {
    in_.setEmptyElement(false);
    in_.readToken(IDMLElementReader::kTokenName);
    return in_.failureStatus();
  }
  VKBinaryDict *block = nullptr;
  in_.readProperties("Label", &block);
  // May be null when the document has no application name; the key filter below then skips that
  // comparison.
  const char *applicationName = in_.documentData()->applicationName != nullptr
                                    ? in_.documentData()->applicationName->cString()
                                    : nullptr;
  // The null test is part of the loop condition because readProperties may leave no block behind.
  for (int64_t index = 0; block != nullptr && index < block->count(); ++index) {
    auto *label = dynamic_cast<VKProperty *>(block->objectAtIndex(index));
    if (label == nullptr || !label->record.Name ||
        std::strcmp(label->record.Name->cString(), "Label") != 0 || !label->record.children) {
      continue;
    }
    VKBinaryDict *pairs = label->record.children.get();
    for (int64_t pairIndex = 0; pairIndex < pairs->count(); ++pairIndex) {
      auto *pair = dynamic_cast<VKProperty *>(pairs->objectAtIndex(pairIndex));
      if (pair == nullptr || !pair->record.Name ||
          std::strcmp(pair->record.Name->cString(), "KeyValuePair") != 0 ||
          !pair->record.attributes) {
        continue;
      }
      auto entry = VKRef<VKKeyValue>::adopt(new VKKeyValue());
      VKArray *attributes = pair->record.attributes.get();
      for (int64_t at = 0; at < attributes->count(); ++at) {
        auto *attribute = dynamic_cast<VKPropertyAttribute *>(attributes->objectAtIndex(at));
        // An incomplete attribute ends the reading of this pair. What was read before it still
        // counts if both Key and Value are already there.
        if (attribute == nullptr || !attribute->record.name || !attribute->record.value) break;
        const char *name = attribute->record.name->cString();
        VKString *value = attribute->record.value.get();
        if (std::strcmp(name, "Key") == 0) {
          const char *key = value->cString();
          // Labels filed under the application's own name and the two export option keys are left
          // out.
          if ((applicationName != nullptr && std::strcmp(key, applicationName) == 0) ||
              std::strcmp(key, "OEBExportOptions") == 0 ||
              std::strcmp(key, "XHTMLExportOptions") == 0) {
            // The empty Key makes the final test fail, so the pair is dropped even if its Value
            // was read before its Key.
            entry->record.Key = VKRef<VKString>();
            break;
          }
          entry->record.Key = VKRef<VKString>::retain(value);
        } else if (std::strcmp(name, "Value") == 0) {
          // Exactly 256 is still accepted. A longer value leaves Value unset, so the whole pair is
          // dropped rather than cut short.
          if (value->length() > kLongestLabelValue) break;
          // Retained because the string belongs to the tree, which is released at the end of this
          // method while the entry lives on.
          entry->record.Value = VKRef<VKString>::retain(value);
        }
      }
      // Both halves are required; a pair with only a Key or only a Value adds nothing.
      if (entry->record.Key && entry->record.Value)
        designmap::madeArray(&in_.documentData()->keyValues)->addObject(entry.get());
    }
  }
  // This method owns the tree from readProperties. It is released only after the loops, which use
  // plain pointers into it.
  VKReleaseAndNull(&block);
  return in_.failureStatus();
}

}  // namespace vkReader
