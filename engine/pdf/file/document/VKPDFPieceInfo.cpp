/*
 * Walks page-piece dictionaries token by token and stores the application name, identifiers and
 * private data in the context's piece information. VKPDFReadPieceInfoValue enters a direct
 * dictionary and hands over to VKPDFReadPieceInfo, which takes a name key as an application and
 * reads its data in place or through VKPDFReadPieceData. Both ways pass the references under
 * /Private to VKPDFReadPrivateDataDictionary. The application name has to be set before the data
 * are read, because private blocks are stored only when it agrees with the producer code.
 */
#include "engine/pdf/file/document/VKPDFPieceInfo.h"

#include "engine/pdf/file/document/VKPDFApplicationCodes.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFPrivateData.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

// Both the producer code and the entry's name must agree. An "AdobePhotoshop" entry in a document
// whose code is already Illustrator's matches neither application.
bool applicationIs(const VKPDFContext *context, int32_t code, const char *name) {
  const VKPDFPieceInformation &piece = context->pieceInformation;
  return context->producerCode == code && piece.applicationName &&
         piece.applicationName->isEqualToCString(name);
}

// The piece data of Illustrator or Photoshop documents carry their private
// data.
bool isAdobeApplication(const VKPDFContext *context) {
  return applicationIs(context, kVKPDFApplicationIllustrator, "Illustrator") ||
         applicationIs(context, kVKPDFApplicationPhotoshop, "AdobePhotoshop");
}

// The string is read even for a null slot, so that the reader still moves past the value.
void readText(VKPDFContext *context, VKRef<VKString> *slot) {
  VKPDFReadTextString(context, 0, 1);
  if (slot != nullptr) VKPDFTakeTokenString(context, slot);
}

void readPrivateReference(VKPDFContext *context, VKPDFObjectRef *ref, void *) {
  VKPDFReadPrivateDataDictionary(context, ref, nullptr);
}

// A data dictionary given directly, with its "<<" taken, up to its ">>".
void readDirectData(VKPDFContext *context) {
  VKPDFPieceInformation &piece = context->pieceInformation;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    // "endobj" ends the loop too, so that a dictionary without its ">>" does not run on into the
    // next object.
    if (VKPDFTokenIs(context, ">>") || VKPDFTokenIs(context, "endobj")) return;
    if (VKPDFTokenIs(context, "<<")) {
      // Nested values are skipped whole; otherwise their inner ">>" would be taken for the end of
      // this dictionary. The argument is 0 here because "<<" is already taken, and 1 further down
      // where it is still ahead.
      VKPDFSkipDictionary(context, 0);
    } else if (VKPDFTokenIs(context, "[")) {
      VKPDFSkipArray(context, 0);
    } else if (VKPDFTokenIs(context, "/DocumentID")) {
      readText(context, &piece.documentID);
    } else if (VKPDFTokenIs(context, "/OriginalDocumentID")) {
      readText(context, &piece.originalDocumentID);
    } else if (VKPDFTokenIs(context, "/LastModified")) {
      readText(context, &piece.lastModified);
    } else if (VKPDFTokenIs(context, "/NumberofPages")) {
      VKPDFReadInteger(context);
    } else if (VKPDFTokenIs(context, "/PageUIDList") || VKPDFTokenIs(context, "/PageWidthList") ||
               VKPDFTokenIs(context, "/ImageResources") ||
               VKPDFTokenIs(context, "/StandardImageFileData") ||
               VKPDFTokenIs(context, "/DocSettings")) {
      VKPDFSkipObjectRefList(context);
    } else if (VKPDFTokenIs(context, "/SaveTransparency")) {
      VKPDFNextToken(context);
    } else if (VKPDFTokenIs(context, "/Private")) {
      VKPDFSkipWhiteSpace(context, 1);
      // Only a look ahead, so the value stays unread for the branch that takes it: a direct
      // dictionary is passed over, references go one by one to the private-data reader.
      if (VKPDFPeekChar(context) == '<') {
        VKPDFSkipDictionary(context, 1);
      } else {
        VKPDFForEachReference(context, readPrivateReference, nullptr, 1);
      }
    }
  }
}

// A data dictionary given by reference, the number being the token.
void readReferencedData(VKPDFContext *context) {
  VKPDFObjectRef ref;
  VKPDFReadObjectRef(context, &ref);
  // The position just after the reference. Reading the data goes to another object, and the
  // caller's loop has to go on from here.
  const int64_t position = VKPDFTell(context);
  VKPDFReadPieceData(context, &ref);
  if (VKPDFTell(context) != position) VKPDFSeek(context, position);
}

}  // namespace

void VKPDFReadPieceInfo(VKPDFContext *context) {
  VKPDFPieceInformation &piece = context->pieceInformation;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIsEmpty(context)) continue;
    if (VKPDFTokenIsComment(context)) {
      VKPDFSkipComment(context);
    } else if (VKPDFTokenIs(context, ">>") || VKPDFTokenIs(context, "endobj")) {
      return;
    } else if (VKPDFTokenIs(context, "/LastModified")) {
      VKPDFReadTextString(context, 0, 1);
    } else if (VKPDFTokenIs(context, "/Acroscan1")) {
      VKPDFSkipObjectRefList(context);
    } else if (VKPDFTokenIs(context, "/Acroscan2")) {
      VKPDFSkipDictionary(context, 1);
    } else if (context->token.count > 1 && context->token.units[0] == '/') {
      // A copy is stripped of its slash, which leaves the context's token as it was read.
      VKUniStr1024 name = context->token;
      VKPDFStripNameSlash(&name);
      piece.applicationName = VKRef<VKString>::adopt(new VKString(&name));
      // The first recognised entry decides the code. With "Illustrator" first, a later
      // "AdobePhotoshop" entry leaves it alone, and the /Private of its referenced data is then
      // skipped.
      if (context->producerCode == 0) {
        if (piece.applicationName->isEqualToCString("Illustrator")) {
          context->producerCode = kVKPDFApplicationIllustrator;
        } else if (piece.applicationName->isEqualToCString("AdobePhotoshop")) {
          context->producerCode = kVKPDFApplicationPhotoshop;
        }
      }
      VKPDFNextToken(context);
      if (VKPDFTokenIs(context, "<<")) {
        readDirectData(context);
      } else if (VKPDFTokenIsNumber(context)) {
        readReferencedData(context);
      }
    } else {
      // A token that is no name clears the application name, so data read from here on match no
      // application until the next name key.
      piece.applicationName = VKRef<VKString>();
      if (VKPDFTokenIsNumber(context)) readReferencedData(context);
    }
  }
}

void VKPDFReadPieceData(VKPDFContext *context, VKPDFObjectRef *ref) {
  VKPDFWalkDictionary(context, ref, [](VKPDFContext *walking) {
    if (VKPDFTokenIs(walking, "/Private")) {
      const VKBinaryDict *privateData = walking->pieceInformation.privateData.get();
      // On this path the first block table found stays: once it has entries, later /Private values
      // are skipped.
      if ((privateData == nullptr || privateData->count() == 0) && isAdobeApplication(walking)) {
        VKPDFForEachReference(walking, readPrivateReference, nullptr, 1);
      } else {
        VKPDFSkipObjectRefList(walking);
      }
    } else if (VKPDFTokenIs(walking, "/LastModified")) {
      VKPDFReadTextString(walking, 0, 1);
    } else if (VKPDFTokenIs(walking, "/SaveTransparency")) {
      VKPDFNextToken(walking);
    } else if (VKPDFTokenIs(walking, "/DocSettings") || VKPDFTokenIs(walking, "/ImageResources") ||
               VKPDFTokenIs(walking, "/StandardImageFileData")) {
      VKPDFSkipObjectRefList(walking);
    } else {
      VKPDFSkipValue(walking);
    }
    return true;
  });
}

void VKPDFReadPieceInfoValue(VKPDFContext *context) {
  VKPDFSkipWhiteSpace(context, 1);
  if (VKPDFPeekChar(context) == '<') {
    // Takes the "<<", since VKPDFReadPieceInfo expects to start just after it.
    VKPDFNextToken(context);
    VKPDFReadPieceInfo(context);
  } else {
    VKPDFSkipValue(context);
  }
}
