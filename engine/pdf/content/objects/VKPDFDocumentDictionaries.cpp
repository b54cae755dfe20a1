/*
 * Reads the mark information, output intents and viewer preferences of a PDF catalog into
 * context->info and context->documentFlags. A walk stops at each key and hands it to a key reader,
 * which has to consume the key's value, since a value left behind would be taken for the next key.
 * Values the program has no use for are therefore still read or skipped. Output intents need a
 * walk of their own because they may be a dictionary, an array, or references that lead to more of
 * them.
 */
#include "engine/pdf/content/objects/VKPDFDocumentDictionaries.h"

#include "engine/pdf/content/objects/VKPDFPageTree.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

// Output intents referring to further output intents, followed in turn.
constexpr int32_t kMaximumOutputIntentDepth = 16;

template <size_t Count>
bool tokenIsOneOf(const VKPDFContext *context, const char *const (&keys)[Count]) {
  for (const char *key : keys) {
    if (VKPDFTokenIs(context, key)) return true;
  }
  return false;
}

void replaceWithText(VKPDFContext *context, VKRef<VKString> *slot) {
  VKPDFReadTextString(context, 0, 1);
  VKPDFTakeTokenString(context, slot);
}

// Handles one key, or one reference standing in an array. Each reference overwrites next, so after
// [5 0 R 6 0 R] it names object 6, and the caller follows that one.
bool readOutputIntentKey(VKPDFContext *context, VKPDFObjectRef *next) {
  VKPDFDocumentInfo &info = context->info;
  if (VKPDFTokenIs(context, "/Type")) {
    VKPDFReadValueToken(context);
  } else if (VKPDFTokenIs(context, "/S")) {
    VKPDFReadValueToken(context);
    // Any other subtype leaves outputIntentKind as an earlier intent set it.
    if (VKPDFTokenIs(context, "/GTS_PDFA1")) info.outputIntentKind = kVKPDFOutputIntentPDFA1;
    if (VKPDFTokenIs(context, "/GTS_PDFX")) info.outputIntentKind = kVKPDFOutputIntentPDFX;
  } else if (VKPDFTokenIs(context, "/OutputCondition")) {
    replaceWithText(context, &info.outputCondition);
  } else if (VKPDFTokenIs(context, "/OutputConditionIdentifier")) {
    replaceWithText(context, &info.outputConditionIdentifier);
  } else if (VKPDFTokenIs(context, "/RegistryName")) {
    replaceWithText(context, &info.registryName);
  } else if (VKPDFTokenIs(context, "/Info")) {
    replaceWithText(context, &info.outputIntentInfo);
  } else if (VKPDFTokenIs(context, "/DestOutputProfile")) {
    VKPDFNextToken(context);
    // The profile is kept as a reference for later use; nothing of it is loaded here.
    if (VKPDFTokenIsNumber(context)) VKPDFReadObjectRef(context, &info.destinationOutputProfile);
  } else if (VKPDFTokenIs(context, "/SpectralData") || VKPDFTokenIs(context, "/MixingHints") ||
             VKPDFTokenIs(context, "/Esko_Colorants")) {
    VKPDFSkipDictionary(context, 1);
  } else if (VKPDFTokenIsNumber(context)) {
    // An element of an array of output intents.
    VKPDFReadObjectRef(context, next);
  } else {
    VKPDFSkipValue(context);
  }
  return true;
}

// Reads one level, then calls itself for the reference the level left in next. The reference is
// popped before that call, so a chain is read one object after another instead of one inside the
// other.
void readOutputIntents(VKPDFContext *context, VKPDFObjectRef *ref, int32_t depth) {
  VKPDFObjectRef next;
  if (VKPDFPushReference(context, ref) != 0 && VKPDFAtEnd(context) == 0) {
    // With a null ref the opening token is already current, and reading another would lose it.
    if (ref != nullptr) VKPDFNextToken(context);
    // An array of output intents ends at its "]", a dictionary at its ">>".
    const bool array = VKPDFTokenIs(context, "[");
    VKPDFWalkShape shape;
    shape.readFirst = false;
    // In [<<...>> <<...>>] the first ">>" must not end the walk, or the second dictionary would be
    // missed; the array test holds it open until "]".
    auto leave = [array](int32_t *level) { return --*level <= 0 && !array; };
    VKPDFWalkTokens(context, shape, leave, [&next](VKPDFContext *reading, int32_t *) {
      if (VKPDFTokenIs(reading, "[")) return true;
      if (VKPDFTokenIs(reading, "]")) return false;
      readOutputIntentKey(reading, &next);
      return true;
    });
  }
  VKPDFPopReference(context, ref);
  // An object that names itself is caught here by its number. A longer loop, such as 5 to 6 and
  // back to 5, ends at the depth limit: depths 0 to 16 make at most 17 reads.
  const bool repeats = ref != nullptr && next.number == ref->number;
  if (next.number > 0 && !repeats && depth < kMaximumOutputIntentDepth) {
    readOutputIntents(context, &next, depth + 1);
  }
}

// VKPDFReadViewingKey is asked early and consumes the value of a key it knows, which is why its
// branch is empty.
bool readViewerPreferencesKey(VKPDFContext *context) {
  constexpr const char *kDroppedBooleans[] = {"/HideToolbar",  "/HideMenubar",
                                              "/HideWindowUI", "/FitWindow",
                                              "/CenterWindow", "/PickTrayByPDFSize"};
  constexpr const char *kDroppedTokens[] = {
      "/NonFullScreenPageMode", "/ViewArea", "/ViewClip", "/PrintArea", "/PrintClip",
      "/PrintScaling",          "/Duplex"};
  if (VKPDFTokenIs(context, "/Type") || VKPDFTokenIs(context, "/Subtype")) {
    VKPDFReadValueToken(context);
  } else if (VKPDFReadViewingKey(context, &context->documentFlags)) {
  } else if (VKPDFTokenIs(context, "/DisplayDocTitle")) {
    if (VKPDFReadBoolean(context)) {
      context->documentFlags |= kVKPDFDocumentDisplayDocTitle;
    } else {
      // An explicit false clears the bit, so it also undoes a true read earlier.
      context->documentFlags &= ~kVKPDFDocumentDisplayDocTitle;
    }
  } else if (tokenIsOneOf(context, kDroppedBooleans)) {
    VKPDFReadBoolean(context);
  } else if (tokenIsOneOf(context, kDroppedTokens)) {
    VKPDFNextToken(context);
  } else if (VKPDFTokenIs(context, "/PrintPageRange")) {
    VKPDFSkipArray(context, 1);
  } else if (VKPDFTokenIs(context, "/NumCopies")) {
    VKPDFReadInteger(context);
  } else if (VKPDFTokenIs(context, "/Rights")) {
    VKPDFSkipDictionary(context, 1);
  } else {
    VKPDFSkipValue(context);
  }
  return true;
}

}  // namespace

void VKPDFReadMarkInfo(VKPDFContext *context, VKPDFObjectRef *ref) {
  VKPDFWalkDictionary(context, ref, [](VKPDFContext *walking) {
    VKPDFDocumentInfo &info = walking->info;
    if (VKPDFTokenIs(walking, "/Marked")) {
      info.marked = VKPDFReadBoolean(walking);
    } else if (VKPDFTokenIs(walking, "/UserProperties")) {
      info.userProperties = VKPDFReadBoolean(walking);
    } else if (VKPDFTokenIs(walking, "/Suspects")) {
      info.suspects = VKPDFReadBoolean(walking);
      // The flag is just added: a false /Suspects leaves a scanned mark that is already there.
      if (info.suspects != 0) walking->documentFlags |= kVKPDFDocumentScanned;
    } else if (VKPDFTokenIs(walking, "/LetterspaceFlags")) {
      VKPDFReadBoolean(walking);
    } else {
      VKPDFSkipValue(walking);
    }
    return true;
  });
}

void VKPDFReadOutputIntents(VKPDFContext *context, VKPDFObjectRef *ref) {
  readOutputIntents(context, ref, 0);
}

void VKPDFReadViewerPreferences(VKPDFContext *context, VKPDFObjectRef *ref) {
  VKPDFWalkDictionary(context, ref, readViewerPreferencesKey);
}
