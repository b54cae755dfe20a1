/*
 * Walks a PDF's /OCProperties dictionary key by key and keeps what bears on the visibility of its
 * groups. The /ON and /OFF lists of the default configuration end up in the context, while a
 * group's name goes to the property record passed as data, when there is one. Which kind of
 * configuration is being read is carried by the context's readingConfigurations flag, raised
 * around the /Configs value. Each branch has to consume the value of its key, kept or not, since
 * the walk goes on from the token that follows.
 */
#include "engine/pdf/content/objects/VKPDFOptionalContent.h"

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/objects/VKPDFPropertyList.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

// /ON or /OFF: into the context's list for the default configuration, into a
// list that is dropped for the alternative ones.
void readGroupList(VKPDFContext *context, VKData **list) {
  if (context->readingConfigurations == 0) {
    VKPDFReadObjectRefList(context, list, 0);
    return;
  }
  VKPDFSkipObjectRefList(context);
}

}  // namespace

void VKPDFReadOCProperties(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  VKPDFWalkDictionary(context, ref, [data](VKPDFContext *walking) {
    if (VKPDFTokenIs(walking, "/OCGs")) {
      VKPDFForEachReference(walking, VKPDFReadOCG, data, 1);
    } else if (VKPDFTokenIs(walking, "/D")) {
      VKPDFForEachReference(walking, VKPDFReadOCConfig, nullptr, 1);
    } else if (VKPDFTokenIs(walking, "/Configs")) {
      // The flag makes readGroupList pass over the lists of the alternative configurations. It
      // goes back to 0 afterwards so that a /D standing after /Configs in the dictionary still
      // fills the context's lists.
      walking->readingConfigurations = 1;
      VKPDFForEachReference(walking, VKPDFReadOCConfig, nullptr, 1);
      walking->readingConfigurations = 0;
    } else if (VKPDFTokenIs(walking, "/OpenAction")) {
      VKPDFSkipObjectValue(walking);
    } else {
      VKPDFSkipValue(walking);
    }
    return true;
  });
}

void VKPDFReadOCG(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  VKPDFWalkDictionary(context, ref, [data](VKPDFContext *walking) {
    if (VKPDFTokenIs(walking, "/Type") || VKPDFTokenIs(walking, "/Subtype")) {
      VKPDFReadValueToken(walking);
    } else if (VKPDFTokenIs(walking, "/Intent")) {
      VKPDFReadOCIntent(walking);
    } else if (VKPDFTokenIs(walking, "/Usage")) {
      VKPDFSkipObjectRefList(walking);
    } else if (VKPDFTokenIs(walking, "/Name")) {
      // Into the property list that asked for the group, if any: a named
      // group is shown unless the configuration switches it off.
      VKPDFReadTextString(walking, 0, 0);
      // The pointer is untyped: a caller that passes one must pass a VKPDFProperties. The name is
      // copied at once, before the walk reads its next token.
      if (data != nullptr) {
        auto *properties = static_cast<VKPDFProperties *>(data);
        properties->groupName = walking->token;
        properties->visibility = 1;
      }
    } else if (VKPDFTokenIs(walking, "[")) {
      // The bracket is already the current token, hence the 0 where calls made at a key pass 1.
      // The groups share one data record, so of several names the last one read stands.
      VKPDFForEachReference(walking, VKPDFReadOCG, data, 0);
    } else if (VKPDFTokenIs(walking, "/EskoPNLck")) {
      VKPDFReadBoolean(walking);
    } else {
      VKPDFSkipValue(walking);
    }
    return true;
  });
}

void VKPDFReadOCConfig(VKPDFContext *context, VKPDFObjectRef *ref, void *) {
  VKPDFWalkDictionary(context, ref, [](VKPDFContext *walking) {
    if (VKPDFTokenIs(walking, "/Name") || VKPDFTokenIs(walking, "/Creator")) {
      VKPDFReadTextString(walking, 0, 0);
    } else if (VKPDFTokenIs(walking, "/BaseState") || VKPDFTokenIs(walking, "/ListMode")) {
      VKPDFNextToken(walking);
    } else if (VKPDFTokenIs(walking, "/ON")) {
      readGroupList(walking, &walking->optionalContentOn);
    } else if (VKPDFTokenIs(walking, "/OFF")) {
      readGroupList(walking, &walking->optionalContentOff);
    } else if (VKPDFTokenIs(walking, "/Intent")) {
      VKPDFReadOCIntent(walking);
    } else if (VKPDFTokenIs(walking, "/Usage")) {
      VKPDFSkipObjectRefList(walking);
    } else if (VKPDFTokenIs(walking, "/AS") || VKPDFTokenIs(walking, "/Order") ||
               VKPDFTokenIs(walking, "/RBGroups")) {
      VKPDFSkipObjectValue(walking);
    } else if (VKPDFTokenIs(walking, "/Locked")) {
      VKPDFSkipArray(walking, 1);
    } else {
      VKPDFSkipValue(walking);
    }
    return true;
  });
}

void VKPDFReadOCIntent(VKPDFContext *context) {
  // The branch is chosen from one peeked character, so white space goes first: for "/Intent /View"
  // the peek must give "/", as a space would fall to the reference case.
  VKPDFSkipWhiteSpace(context, 1);
  const int32_t next = VKPDFPeekChar(context);
  if (next == '[') {
    VKPDFSkipArray(context, 1);
  } else if (next == '/') {
    VKPDFNextToken(context);
  } else {
    VKPDFSkipObjectRefList(context);
  }
}
