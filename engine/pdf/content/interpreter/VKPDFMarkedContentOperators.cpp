// Marked content and producer keys in content: BMC BDC EMC MP
// DP and the names met at top level that open tagged-content, layer and
// producer dictionaries. Marked content gives layers, actual text, the
// language and page marks only: no structure element is made for a tag and
// no structure tree is built. Page reconstruction keeps no structure
// elements (tags, MCIDs and alternate texts have nowhere to go in the
// model), so BMC and BDC ask it for none rather than calling a service that
// would always answer nothing (no VKPDFNewStructureElement).

#include <cstring>

#include "engine/foundation/strings/VKCString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/model/defaults/VKLocaleRegion.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/interpreter/VKPDFInterpreterInternal.h"
#include "engine/pdf/content/interpreter/VKPDFOperators.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFLayers.h"
#include "engine/pdf/content/objects/VKPDFPropertyList.h"
#include "engine/pdf/content/objects/VKPDFResourceCache.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

bool listHolds(const VKData *list, int32_t number) {
  if (list == nullptr || number == 0) return false;
  const auto *refs = reinterpret_cast<const VKPDFObjectRef *>(list->bytes());
  for (int64_t index = 0; index < list->count(); ++index) {
    if (refs[index].number == number) return true;
  }
  return false;
}

void takeLayer(VKPDFContext *context, VKPDFProperties *properties, int32_t visibility) {
  properties->visibility = visibility;
  VKPDFLayerForProperties(context, properties);
  context->content->interpreter.currentLayerId = properties->layerId;
}

void pushLayer(VKPDFContext *context) {
  VKPDFInterpreterState &state = context->content->interpreter;
  if (state.layerDepth < 0) state.layerDepth = 0;
  if (state.layerDepth <
      static_cast<int32_t>(sizeof(state.layerStack) / sizeof(state.layerStack[0]))) {
    state.layerStack[state.layerDepth] = state.currentLayerId;
  }
  ++state.layerDepth;
}

void beginMarkedContent(VKPDFContext *context, VKPDFPage *, int32_t) { pushLayer(context); }

void beginMarkedContentWithProperties(VKPDFContext *context, VKPDFPage *page, int32_t) {
  pushLayer(context);
  char name[kVKCStringBufferSize];
  VKPDFLastNameUTF8(context, name);
  VKPDFProperties *properties = &page->reading->graphicsState.properties;
  if (name[0] == 0 || VKPDFFindPropertiesResource(context, page->reading->resourceStack, name,
                                                  properties) == nullptr) {
    return;
  }
  const int32_t number = properties->header.objectRef.number;
  const bool on = listHolds(context->optionalContentOn, number);
  const bool off = listHolds(context->optionalContentOff, number);
  // A group in both lists is hidden. A property list that names no group
  // (its resource name is no group name) leaves the layer in force: content
  // inside a hidden group stays hidden through a nested marked-content
  // section.
  if (on || off || properties->groupName.count != 0) takeLayer(context, properties, off ? 0 : 1);
}

// EMC closes the innermost BMC or BDC: the layer in force before it is in
// force again, so content after a hidden group is visible.
void endMarkedContent(VKPDFContext *context, VKPDFPage *page, int32_t) {
  // The last marked-content record of the page ends with the objects so far.
  VKData *records = page->markedContentRecords;
  const int64_t emitted = VKPDFPageObjectCount(page->objects);
  if (records != nullptr && records->count() > 0 && emitted > 0) {
    reinterpret_cast<VKPDFMarkedContentRecord *>(records->bytes())[records->count() - 1]
        .objectCount = emitted;
  }
  VKPDFInterpreterState &state = context->content->interpreter;
  if (state.layerDepth > 0) {
    --state.layerDepth;
    if (state.layerDepth <
        static_cast<int32_t>(sizeof(state.layerStack) / sizeof(state.layerStack[0]))) {
      state.currentLayerId = state.layerStack[state.layerDepth];
    }
  }
  page->loopFlags &= static_cast<uint8_t>(
      ~(kVKPDFMarkPlacedGraphic | kVKPDFMarkPlacedPDF | kVKPDFMarkFigure | kVKPDFMarkArtifact));
  VKPDFClearLastName(context);
  VKUniStrClear(&page->reading->actualText);
  VKUniStrClear(&page->reading->languageTag);
  page->reading->languageNumber = 0;
}

void markPoint(VKPDFContext *, VKPDFPage *, int32_t) {}

constexpr VKPDFOperator kOperators[] = {
    {"BMC", 0, beginMarkedContent}, {"BDC", 0, beginMarkedContentWithProperties},
    {"EMC", 0, endMarkedContent},   {"MP", 0, markPoint},
    {"DP", 0, markPoint},
};

// The dictionary walk: tokens up to the ">>" that closes the "<<" just read;
// onKey sees each token at depth 1.
template <typename Handler>
void walkDictionary(VKPDFContext *context, Handler onKey) {
  VKPDFWalkShape shape;
  shape.depth = 1;
  VKPDFWalkTokens(context, shape, VKPDFLeaveFirstLevel, [&onKey](VKPDFContext *, int32_t *depth) {
    if (*depth == 1) onKey();
    return true;
  });
  VKPDFClearOperands(context);
}

// Reads the string value after a tagged-content key into the token buffer.
// These values are text strings, not codes of the current font: a hex
// string is read as bytes (and decoded by its byte-order mark) whatever the
// font's code width, so that a two-byte font does not pair the bytes of an
// /ActualText or /Lang up into codes.
void readStringValue(VKPDFContext *context) {
  VKPDFNextToken(context);
  if (VKPDFTokenIs(context, "(")) {
    VKPDFReadTextString(context, 1, 0);
  } else if (VKPDFTokenIs(context, "<")) {
    VKPDFReadHexString(context);
  }
}

void takeIdentifier(VKPDFContext *context) {
  VKUniStrSetCString(&context->content->interpreter.previousName, "MCID");
  VKPDFNextToken(context);
  VKPDFClearOperands(context);
  if (VKPDFTokenIsOperand(context)) {
    VKPDFOperand &slot = context->content->interpreter.operands[0];
    const uint32_t count = context->token.count < static_cast<uint32_t>(kVKPDFOperandMaxLength)
                               ? context->token.count
                               : static_cast<uint32_t>(kVKPDFOperandMaxLength);
    for (uint32_t index = 0; index < count; ++index)
      slot.units[index] = context->token.units[index];
    slot.units[count] = 0;
    slot.count = count;
    slot.plain = false;
  }
}

void walkTaggedContent(VKPDFContext *context, VKPDFPage *page) {
  walkDictionary(context, [context, page]() {
    if (VKPDFTokenIs(context, "/MCID")) {
      takeIdentifier(context);
    } else if (VKPDFTokenIs(context, "/ActualText")) {
      readStringValue(context);
      page->reading->actualText = context->token;
    } else if (VKPDFTokenIs(context, "/Lang")) {
      readStringValue(context);
      page->reading->languageTag = context->token;
      char tag[kVKCStringBufferSize];
      VKUniStrToUTF8(&page->reading->languageTag, tag);
      VKPDFAwaitModel(context);
      const VKDocumentDataRec *data = context->owner != nullptr ? context->owner->dataRec : nullptr;
      page->reading->languageNumber = VKLanguageForRegionCode(VKRegionCodeForLocaleTag(data, tag));
    } else if (VKPDFTokenIs(context, "/Alt") || VKPDFTokenIs(context, "/E")) {
      readStringValue(context);
    }
  });
}

// Reads the token after a name: "<<" opens the walk, anything else is
// handled anew.
template <typename Walk>
int32_t dictionaryOrRedispatch(VKPDFContext *context, Walk walk) {
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "<<")) return kVKPDFTokenRedispatch;
  walk();
  return kVKPDFTokenDone;
}

void clearSlotZero(VKPDFContext *context) {
  VKPDFClearOperands(context);
  context->content->interpreter.operands[0].count = 0;
  context->content->interpreter.operands[0].units[0] = 0;
  context->content->interpreter.operands[0].plain = false;
}

}  // namespace

VKPDFOperatorFamily VKPDFMarkedContentOperators() {
  return {kOperators, static_cast<int32_t>(sizeof(kOperators) / sizeof(kOperators[0]))};
}

int32_t VKPDFHandleMarkedContentName(VKPDFContext *context, VKPDFPage *page) {
  if (VKPDFTokenIs(context, "/DocumentSetup")) {
    VKPDFSkipDictionary(context, 1);
  } else if (VKPDFTokenIs(context, "/Layer")) {
    return dictionaryOrRedispatch(context, [context]() {
      walkDictionary(context, [context]() {
        if (VKPDFTokenIs(context, "/Visible") || VKPDFTokenIs(context, "/Editable") ||
            VKPDFTokenIs(context, "/Dimmed") || VKPDFTokenIs(context, "/Preview") ||
            VKPDFTokenIs(context, "/Printed") || VKPDFTokenIs(context, "/flatLayer") ||
            VKPDFTokenIs(context, "/Transparency")) {
          VKPDFNextToken(context);
        } else if (VKPDFTokenIs(context, "/Title")) {
          VKPDFNextToken(context);
          if (VKPDFTokenIs(context, "(")) VKPDFReadTextString(context, 1, 0);
          if (VKPDFTokenIs(context, "<")) VKPDFReadHexString(context);
        } else if (VKPDFTokenIs(context, "/Color")) {
          VKPDFSkipArray(context, 1);
        }
      });
    });
  } else if (VKPDFTokenIs(context, "/Span")) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "<<")) {
      walkTaggedContent(context, page);
      return kVKPDFTokenDone;
    }
    clearSlotZero(context);
    return kVKPDFTokenRedispatch;
  } else if (VKPDFTokenIs(context, "/P")) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "<<")) {
      walkTaggedContent(context, page);
      return kVKPDFTokenDone;
    }
    VKPDFInterpreterState &state = context->content->interpreter;
    state.previousName = state.lastName;
    VKUniStrSetCString(&state.lastName, "P");
    clearSlotZero(context);
    return kVKPDFTokenRedispatch;
  } else if (VKPDFTokenIs(context, "/Artifact")) {
    page->loopFlags |= kVKPDFMarkArtifact;
  } else if (VKPDFTokenIs(context, "/Figure")) {
    page->loopFlags |= kVKPDFMarkFigure;
    return dictionaryOrRedispatch(context, [context]() {
      walkDictionary(context, [context]() {
        if (VKPDFTokenIs(context, "/MCID")) {
          takeIdentifier(context);
        } else if (VKPDFTokenIs(context, "/Placement")) {
          readStringValue(context);
        }
      });
    });
  } else if (VKPDFTokenIs(context, "/PlacedGraphic") || VKPDFTokenIs(context, "/PlacedPDF")) {
    const uint8_t mark =
        VKPDFTokenIs(context, "/PlacedGraphic") ? kVKPDFMarkPlacedGraphic : kVKPDFMarkPlacedPDF;
    page->loopFlags = static_cast<uint8_t>(
        (page->loopFlags & ~(kVKPDFMarkPlacedGraphic | kVKPDFMarkPlacedPDF)) | mark);
    ++context->content->interpreter.placedGraphicCounter;
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "BMC")) {
      pushLayer(context);
    } else if (context->token.count > 0) {
      VKPDFInterpreterState &state = context->content->interpreter;
      state.previousName = state.lastName;
      const bool slash = context->token.units[0] == '/';
      VKUniStrSetChars(&state.lastName, context->token.units + (slash ? 1 : 0),
                       context->token.count - (slash ? 1 : 0));
    }
  } else if (VKPDFTokenIs(context, "/Attribute")) {
    return dictionaryOrRedispatch(context, [context]() {
      walkDictionary(context, [context]() {
        if (VKPDFTokenIs(context, "/ShowCenterPoint")) VKPDFNextToken(context);
      });
    });
  } else if (VKPDFTokenIs(context, "/OC")) {
    return kVKPDFTokenDone;
  } else if (VKPDFTokenIs(context, "/Suspect")) {
    context->content->interpreter.options |= kVKPDFSuspectMark;
    return dictionaryOrRedispatch(context, [context]() { VKPDFSkipDictionary(context, 0); });
  } else if (VKPDFTokenIs(context, "/DalimParams") || VKPDFTokenIs(context, "/CALS_KimPDF_Part1") ||
             VKPDFTokenIs(context, "/QITE_imposed_1") || VKPDFTokenIs(context, "/QITE_imposed_2") ||
             VKPDFTokenIs(context, "/Touch-Up_Line")) {
    return dictionaryOrRedispatch(context, [context]() { VKPDFSkipDictionary(context, 0); });
  } else if (VKPDFTokenIs(context, "/PointText") || VKPDFTokenIs(context, "/InPathText") ||
             VKPDFTokenIs(context, "/CharFormat") || VKPDFTokenIs(context, "/PgfFormat") ||
             VKPDFTokenIs(context, "/TabFormat") || VKPDFTokenIs(context, "/Kern")) {
    VKPDFSkipDictionary(context, 1);
  } else {
    return -1;
  }
  VKPDFClearOperands(context);
  return kVKPDFTokenDone;
}
