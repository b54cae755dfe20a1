/*
 * Reads the document catalog and, from it, the page-tree root and the optional-content settings. A
 * dictionary walk calls one key handler, which tests the current token against tables and a chain
 * of names, then consumes the value in the way that suits its type. What the catalog yields lands
 * in the shared context as reference lists and flag bits, or goes straight to a specialised reader
 * when the dictionary is written inline. The catalog has to be walked first, because the later
 * steps take their starting references from the lists it fills.
 */
#include "engine/pdf/content/objects/VKPDFCatalog.h"

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/interactive/VKPDFInteractive.h"
#include "engine/pdf/content/objects/VKPDFDocumentDictionaries.h"
#include "engine/pdf/content/objects/VKPDFOptionalContent.h"
#include "engine/pdf/content/objects/VKPDFPageLabels.h"
#include "engine/pdf/content/objects/VKPDFPageTree.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFDocumentLanguage.h"
#include "engine/pdf/file/document/VKPDFPieceInfo.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFTextString.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

struct ListKey {
  const char *key;
  // A pointer to member, so that one constant table can name a field of whichever context is being
  // read.
  VKData *VKPDFContext::*list;
};

// Two spellings of the metadata key lead to the same list.
constexpr ListKey kListKeys[] = {
    {"/Pages", &VKPDFContext::pageTreeRefs},    {"/Outlines", &VKPDFContext::outlineRefs},
    {"/Metadata", &VKPDFContext::metadataRefs}, {"/MetaData", &VKPDFContext::metadataRefs},
    {"/JT", &VKPDFContext::jobTicketRefs},      {"/FICL:Enfocus", &VKPDFContext::enfocusRefs},
};

// Keys whose value is a dictionary when given directly, read at once by
// its reader, else a reference kept in the list. A direct /Dests is a name
// tree node of named destinations, read by the name-tree reader (the /Dests
// reader, VKPDFReadDests).
void readInlineDests(VKPDFContext *context) { VKPDFReadNameTreeNode(context, nullptr, nullptr); }
void readInlineNames(VKPDFContext *context) { VKPDFReadNameDictionary(context, nullptr, nullptr); }
void readInlineAcroForm(VKPDFContext *context) { VKPDFReadAcroForm(context, nullptr); }

struct DirectOrReferenceKey {
  const char *key;
  VKData *VKPDFContext::*list;
  // Called with the opening << already the current token, and only when the context has a content
  // state.
  void (*readInline)(VKPDFContext *context);
};

constexpr DirectOrReferenceKey kDirectOrReferenceKeys[] = {
    {"/Dests", &VKPDFContext::destinationRefs, readInlineDests},
    {"/Names", &VKPDFContext::namesRefs, readInlineNames},
    {"/AcroForm", &VKPDFContext::formRefs, readInlineAcroForm},
};

constexpr const char *kSkippedDictionaries[] = {"/AA",
                                                "/URI",
                                                "/SpiderInfo",
                                                "/Perms",
                                                "/Legal",
                                                "/Collection",
                                                "/CALS_PDFX3Info",
                                                "/CALS_PDFX1aInfo",
                                                "/EskoPNDS",
                                                "/ADBE_FillSignInfo",
                                                "/Infix",
                                                "/Extensions"};
constexpr const char *kSkippedArrays[] = {"/Esko_HTs", "/msxpdf:bookmarks"};
// The value of these keys is taken to be a single token, which is read and then ignored.
constexpr const char *kDroppedTokens[] = {"/Version", "/NonFullScreenPageMode"};

// The array length is deduced from the argument, so lists of different sizes need no count or end
// marker.
template <size_t Count>
bool tokenIsOneOf(const VKPDFContext *context, const char *const (&keys)[Count]) {
  for (const char *key : keys) {
    if (VKPDFTokenIs(context, key)) return true;
  }
  return false;
}

// Returns true once the key has been recognised and its value dealt with, even if nothing was
// stored. On false no value has been read, so the caller can go on testing the same token.
bool readListKey(VKPDFContext *context) {
  for (const ListKey &entry : kListKeys) {
    if (!VKPDFTokenIs(context, entry.key)) continue;
    VKPDFReadObjectRefList(context, &(context->*entry.list), 0);
    return true;
  }
  for (const DirectOrReferenceKey &entry : kDirectOrReferenceKeys) {
    if (!VKPDFTokenIs(context, entry.key)) continue;
    VKPDFSkipWhiteSpace(context, 1);
    // One < may open a dictionary or a hexadecimal string, so the full token is read and compared
    // with << before anything is treated as a dictionary. A string here matches neither branch and
    // leaves the list as it was.
    if (VKPDFPeekChar(context) == '<') {
      VKPDFNextToken(context);
      // The inline readers fill the content state's tables; a context read
      // without one (the file layer alone) passes the dictionary over.
      if (VKPDFTokenIs(context, "<<") && context->content != nullptr) {
        entry.readInline(context);
      } else if (VKPDFTokenIs(context, "<<")) {
        // The 0 goes with an opening << that is already the current token; the skipped
        // dictionaries further down pass 1 while the key is still current.
        VKPDFSkipDictionary(context, 0);
      }
    } else {
      VKPDFReadObjectRefList(context, &(context->*entry.list), 0);
    }
    return true;
  }
  return false;
}

// A dictionary given directly is read at once, a reference is kept. The
// mark information and the optional-content properties are read this way
// too: a list keeps references only, so a dictionary written into the
// catalog itself would otherwise be lost.
void readDirectOrReference(VKPDFContext *context, VKData **list,
                           void (*read)(VKPDFContext *context, VKPDFObjectRef *ref)) {
  VKPDFSkipWhiteSpace(context, 1);
  if (VKPDFPeekChar(context) == '<') {
    VKPDFNextToken(context);
    // A null reference tells the reader to take the dictionary from the present position instead
    // of from an object.
    read(context, nullptr);
  } else {
    VKPDFReadObjectRefList(context, list, 0);
  }
}

// Called by the walk with a key as the current token. Each branch must consume the value that
// belongs to its key, otherwise the walk would take part of that value for the next key. The
// result is true for unknown keys too, as their values are skipped.
bool readCatalogKey(VKPDFContext *context) {
  // A reference to the context's own word, so each bit set or cleared below takes effect at once.
  uint32_t &flags = context->documentFlags;
  if (readListKey(context)) return true;
  if (VKPDFTokenIs(context, "/Type") || VKPDFTokenIs(context, "/Subtype")) {
    VKPDFReadValueToken(context);
  } else if (tokenIsOneOf(context, kDroppedTokens)) {
    VKPDFNextToken(context);
  } else if (VKPDFTokenIs(context, "/PageLabels")) {
    VKPDFReadPageLabels(context, nullptr, nullptr);
  } else if (VKPDFReadViewingKey(context, &flags)) {
  } else if (VKPDFTokenIs(context, "/OCProperties")) {
    VKPDFSkipWhiteSpace(context, 1);
    if (VKPDFPeekChar(context) == '<') {
      VKPDFNextToken(context);
      VKPDFReadOCProperties(context, nullptr, nullptr);
    } else {
      VKPDFReadObjectRefList(context, &context->optionalContentRefs, 0);
    }
  } else if (VKPDFTokenIs(context, "/OpenAction")) {
    VKPDFSkipObjectValue(context);
  } else if (VKPDFTokenIs(context, "/StructTreeRoot")) {
    VKPDFReadObjectRefList(context, &context->structureTreeRefs, 0);
    // Set because the key is present, whatever the reference list receives.
    flags |= kVKPDFDocumentStructureTree;
  } else if (VKPDFTokenIs(context, "/CertifiedWF")) {
    flags |= kVKPDFDocumentCertifiedWorkflow;
    VKPDFSkipValue(context);
  } else if (VKPDFTokenIs(context, "/DSS")) {
    VKPDFSkipSpaces(context, 1);
    const int32_t next = VKPDFPeekChar(context);
    // A digit can only begin a reference here: for 12 0 R the peek sees 1, the next token is the
    // object number, and the reference reader completes it. Other values are passed over.
    if (next >= '0' && next <= '9') {
      VKPDFNextToken(context);
      VKPDFReadObjectRef(context, &context->signatureStoreRef);
    } else {
      VKPDFSkipValue(context);
    }
  } else if (VKPDFTokenIs(context, "/Lang")) {
    // The string is left in the context's token, cleaned there in place, and then handed on as the
    // language, so these three calls must stay in this order.
    VKPDFReadTextString(context, 0, 0);
    VKPDFCleanTextValue(context);
    VKPDFSetDocumentLanguage(context, &context->token);
  } else if (VKPDFTokenIs(context, "/OutputIntents")) {
    VKPDFReadFirstOutputIntent(context);
  } else if (VKPDFTokenIs(context, "/ViewerPreferences")) {
    readDirectOrReference(context, &context->viewerPreferencesRefs, VKPDFReadViewerPreferences);
  } else if (VKPDFTokenIs(context, "/MarkInfo")) {
    readDirectOrReference(context, &context->markInfoRefs, VKPDFReadMarkInfo);
  } else if (VKPDFTokenIs(context, "/PieceInfo")) {
    VKPDFReadPieceInfoValue(context);
  } else if (VKPDFTokenIs(context, "/NeedsRendering")) {
    if (VKPDFReadBoolean(context)) {
      flags |= kVKPDFDocumentNeedsRendering;
    } else {
      // An explicit false clears the bit, so a value left by an earlier catalog read does not
      // persist.
      flags &= ~kVKPDFDocumentNeedsRendering;
    }
  } else if (VKPDFTokenIs(context, "/UnicodeFontDictionary")) {
    flags |= kVKPDFDocumentUnicodeFontDictionary;
    VKPDFSkipObjectRefList(context);
  } else if (VKPDFTokenIs(context, "/LastModified")) {
    // Read only to move past the string; the result is not used here.
    VKPDFReadTextString(context, 0, 0);
  } else if (tokenIsOneOf(context, kSkippedDictionaries)) {
    VKPDFSkipDictionary(context, 1);
  } else if (tokenIsOneOf(context, kSkippedArrays)) {
    VKPDFSkipArray(context, 1);
  } else {
    // Every other key, the private producer keys among them (/Threads,
    // /DefaultRGB, /CREO_AlternateDocSize, /Eqx, /Search and the like),
    // has its value passed over whole, whatever its type.
    VKPDFSkipValue(context);
  }
  return true;
}

// Null for a missing or empty list. Otherwise the pointer leads into the list's own storage, so it
// holds only while the list is neither changed nor released.
VKPDFObjectRef *firstRef(VKData *list) {
  if (list == nullptr || list->count() == 0) return nullptr;
  return reinterpret_cast<VKPDFObjectRef *>(list->bytes());
}

}  // namespace

void VKPDFReadCatalog(VKPDFContext *context, VKPDFObjectRef *ref) {
  if (ref == nullptr || ref->number <= 0) return;
  VKPDFObjectRef visit = *ref;
  // The walk works on a local copy with no stream attached, which leaves the caller's reference
  // untouched.
  visit.stream = nullptr;
  VKPDFWalkDictionary(context, &visit, readCatalogKey);
}

void VKPDFReadCatalogAndPageTree(VKPDFContext *context) {
  VKPDFReadCatalog(context, firstRef(context->catalogRefs));
  VKPDFObjectRef *pages = firstRef(context->pageTreeRefs);
  if (pages != nullptr && pages->number > 0) {
    VKPDFObjectRef root = *pages;
    root.stream = nullptr;
    // Cleared just before the first pass, so that a nonzero value afterwards comes from this
    // reading of the tree.
    context->extendsSeen = 0;
    VKPDFReadPageTreeRoot(context, &root);
    // The second pass runs only if the first met an extended object stream and ended without an
    // error. The kids gathered by the first pass are released beforehand so that the list is built
    // afresh, and followExtends stays set afterwards.
    if (context->extendsSeen != 0 && context->errorCode == 0) {
      context->followExtends = 1;
      VKReleaseAndNull(&context->rootKids);
      VKPDFReadPageTreeRoot(context, &root);
    }
  }
  // Only properties given by reference are read here; an inline dictionary was already read during
  // the catalog walk.
  VKPDFObjectRef *optionalContent = firstRef(context->optionalContentRefs);
  if (optionalContent != nullptr) {
    VKPDFObjectRef properties = *optionalContent;
    properties.stream = nullptr;
    VKPDFReadOCProperties(context, &properties, nullptr);
  }
}
