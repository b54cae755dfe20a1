/*
 * Reads the PDF Info dictionary into the context's document information record and works out which
 * application made the file. VKPDFReadInfo follows references to the real dictionary and walks it,
 * calling readInfoKey for each key. That function has to consume the key's value, or the walk
 * would take the value for the next key. The creator and producer texts are stored first and then
 * matched against the application tables, which set the shared producerCode and the scanned flag.
 * Dates also go to the model's data record, when there is one.
 */
#include "engine/pdf/file/document/VKPDFInfo.h"

#include <cstring>

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKNumberParse.h"
#include "engine/model/VKDocument.h"
#include "engine/pdf/file/document/VKPDFApplicationCodes.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/security/VKPDFEncryptDictionary.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFTextString.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

// Objects that hold only a reference to the Info dictionary, followed in turn.
constexpr int32_t kMaximumInfoHops = 8;

// The text member each key fills when it is still empty.
struct TextKey {
  const char *key;
  VKRef<VKString> VKPDFDocumentInfo::*member;
};

// /Creator and /Producer are not listed here because each needs a classification step after its
// text is stored; readInfoKey handles them in branches of their own.
constexpr TextKey kTextKeys[] = {
    {"/Author", &VKPDFDocumentInfo::author},     {"/Title", &VKPDFDocumentInfo::title},
    {"/Subject", &VKPDFDocumentInfo::subject},   {"/Copyright", &VKPDFDocumentInfo::copyright},
    {"/Keywords", &VKPDFDocumentInfo::keywords}, {"/Company", &VKPDFDocumentInfo::company},
    {"/Comments", &VKPDFDocumentInfo::comments},
};

// Values of these keys are read as text, to move past them, and then not stored.
constexpr const char *kDroppedTexts[] = {"/Created",   "/CreationDate--Text", "/ModDate--Text",
                                         "/LastSaved", "/SourceModified",     "/LastModified"};
constexpr const char *kDroppedValueTokens[] = {"/Type", "/Subtype"};
constexpr const char *kSkippedStrings[] = {"/Version", "/PDFVersion", "/CreatorVersion",
                                           "/XPressPrivate"};

// Private keys whose value is a string or a number, or is missing.
constexpr const char *kPrivateKeysA[] = {"/journal-plaza",
                                         "/worldmags",
                                         "/WorldMags",
                                         "/worldmags & avaxhome",
                                         "/worldmags - Cover",
                                         "/worldmags - Backcover",
                                         "/PTEX.FullBanner",
                                         "/Apag_PDFX_Checkup",
                                         "/MyKey",
                                         "/CT Resolution",
                                         "/LW Resolution",
                                         "/CREO_PDF2GoVer",
                                         "/GGS_PDFXprocset",
                                         "/PXCViewerInfo",
                                         "/Accessibility",
                                         "/Form fields",
                                         "/SPDF",
                                         "/Id",
                                         "/WebStatement",
                                         "/trapped",
                                         "/EBX_PUBLISHER",
                                         "/EMBarcodeSpec",
                                         "/EMFormFields",
                                         "/EMSignatureType",
                                         "/ICNAppName",
                                         "/ICNAppPlatform",
                                         "/ICNAppVersion"};

// Private keys whose value is a string.
constexpr const char *kPrivateKeysB[] = {"/Trademarks",
                                         "/Application",
                                         "/Archive Date",
                                         "/Archive date",
                                         "/ArchiveDate",
                                         "/BOM number",
                                         "/Danfoss Product Taxonomy",
                                         "/Description",
                                         "/Description of external link",
                                         "/Division",
                                         "/Doc revision",
                                         "/Doc version",
                                         "/DocSet Number",
                                         "/Document Copyright",
                                         "/Document Hierarchy",
                                         "/Document Type",
                                         "/Document copyright first year",
                                         "/Document number",
                                         "/Document type",
                                         "/DocumentType",
                                         "/Enterprise Keywords",
                                         "/Enterprise keywords",
                                         "/Internal comments",
                                         "/InternalComments",
                                         "/Language",
                                         "/Language2",
                                         "/Legacy Literature Number",
                                         "/Legacy literature number",
                                         "/Link to External Publication",
                                         "/Link to external publication",
                                         "/Literature number",
                                         "/LiteratureNumber",
                                         "/Local description",
                                         "/Local title",
                                         "/Master",
                                         "/Name",
                                         "/Options",
                                         "/Organization",
                                         "/PDFDocumentType",
                                         "/PDFLanguage",
                                         "/PDFLiteratureNumber",
                                         "/PDFProductFamily",
                                         "/PDFProductGroup",
                                         "/PDFProductType",
                                         "/PIM Language",
                                         "/PIM Revision",
                                         "/PIM Version",
                                         "/PIMLanguage2",
                                         "/Print Template",
                                         "/Print template",
                                         "/Product family",
                                         "/PIM Status",
                                         "/PIMLanguage",
                                         "/Product group",
                                         "/Product type",
                                         "/ProductFamily",
                                         "/ProductFamily1",
                                         "/ProductGroup1",
                                         "/ProductType1",
                                         "/Publication channel",
                                         "/Publishing Channel",
                                         "/Publishing Channel1",
                                         "/Publishing Channel2",
                                         "/Publishing Channel3",
                                         "/Publishing Channel4",
                                         "/Responsible",
                                         "/Scheduling End Date",
                                         "/Scheduling end date",
                                         "/Scheduling Start Date",
                                         "/Scheduling start date",
                                         "/Type designation",
                                         "/sid",
                                         "/pid",
                                         "/rgid",
                                         "/Enhanced"};

// Taking the array by reference lets the compiler deduce its length, so a key can be added to a
// list without a count to update.
template <size_t Count>
bool tokenIsOneOf(const VKPDFContext *context, const char *const (&keys)[Count]) {
  for (const char *key : keys) {
    if (VKPDFTokenIs(context, key)) return true;
  }
  return false;
}

// A text value into the token buffer; line ends and every byte are kept.
// It is not cleaned as the catalog's language is: the value is already the
// text its string spells, and a title or author that begins and ends with
// parentheses or angle brackets, or holds backslashes (a Windows path),
// says so itself. Cleaning it would drop those characters, which every
// other reader of the file shows.
void readText(VKPDFContext *context) { VKPDFReadTextString(context, 0, 1); }

// The value is read even when the slot is already filled, since the reader has to move past it
// either way.
void keepFirst(VKPDFContext *context, VKRef<VKString> *slot) {
  readText(context);
  // An empty text does not count as the first value: after "/Title ()" a later /Title with text
  // still fills the slot.
  if (*slot || context->token.count == 0) return;
  *slot = VKRef<VKString>::adopt(new VKString(&context->token));
}

// Unlike keepFirst, this does not look at what the slot already holds.
void replaceWithText(VKPDFContext *context, VKRef<VKString> *slot) {
  readText(context);
  VKPDFTakeTokenString(context, slot);
}

// Waits for the model before touching the owner's record. The result is null when there is no
// owner or no record, so callers must check it.
VKDocumentDataRec *documentData(VKPDFContext *context) {
  VKPDFAwaitModel(context);
  return context->owner != nullptr ? context->owner->dataRec : nullptr;
}

// /CreationDate or /ModDate: the text replaces the last one; a date that
// parses replaces the date and the document data record's time. A date that
// does not parse says nothing about when the document was made or changed,
// so the times the file system gave the document when it was opened stay,
// rather than a time of 0 that every output would show as the year 1601.
void readDate(VKPDFContext *context, bool creation) {
  VKPDFDocumentInfo &info = context->info;
  // The text is stored before parsing, so it is kept even when the date turns out to be
  // unreadable.
  replaceWithText(context, creation ? &info.creationDateText : &info.modificationDateText);
  char text[kVKCStringBufferSize];
  // The date is parsed from the token, not from the slot, so the token must still hold the text
  // after the slot has been filled.
  VKCStringFromUniStr(text, &context->token);
  const uint64_t date = VKPDFParseDate(text);
  if (date == 0) return;
  VKDocumentDataRec *record = documentData(context);
  // A creation date also stands in as the modification date until one is known. With /CreationDate
  // first, it sets both times and a later /ModDate replaces only the modification time; with
  // /ModDate first, the creation date leaves it alone.
  const bool setsModification = !creation || info.modificationDate == 0;
  if (creation) {
    info.creationDate = date;
    if (record != nullptr) record->creationTime = date;
  }
  if (setsModification) {
    info.modificationDate = date;
    if (record != nullptr) record->modificationTime = date;
  }
}

// /Encrypt met in the Info dictionary before the trailer's was read.
bool readEncryption(VKPDFContext *context) {
  VKPDFEncryption &encryption = context->encryption;
  // Drops a list left from an earlier read before the reader fills the pointer again.
  VKReleaseAndNull(&encryption.encryptRefs);
  VKPDFReadObjectRefList(context, &encryption.encryptRefs, 0);
  // Nothing more to do when the dictionary was already read or no reference was found; the walk
  // goes on with the next key.
  if (encryption.dictionaryRead != 0 || encryption.encryptRefs == nullptr ||
      encryption.encryptRefs->count() == 0) {
    return true;
  }
  // Reading the encryption dictionary moves the read position to another object. It is put back
  // afterwards so that the walk resumes just behind the /Encrypt value.
  const int64_t position = VKPDFTell(context);
  // Only the first reference of the list is used, through a local copy.
  VKPDFObjectRef ref = *reinterpret_cast<VKPDFObjectRef *>(encryption.encryptRefs->bytes());
  VKPDFReadEncryptDictionary(context, &ref);
  VKPDFSeek(context, position);
  const uint32_t flags = context->documentFlags;
  // Locked means encrypted and not yet unlocked. The walk then ends, as it does on an error, so no
  // further texts are taken from a file that cannot be decrypted.
  const bool locked =
      (flags & kVKPDFDocumentEncrypted) != 0 && (flags & kVKPDFDocumentUnlocked) == 0;
  return context->errorCode == 0 && !locked;
}

// A private key's value: a string is skipped, a number dropped, anything
// else is left for the next key.
void skipPrivateValue(VKPDFContext *context) {
  // Peeking leaves the character unread, which is what makes a missing value work: in "/SPDF
  // /Title (A)" the next character is '/', nothing is consumed, and /Title is read as the next
  // key.
  VKPDFSkipWhiteSpace(context, 1);
  const int32_t next = VKPDFPeekChar(context);
  if (next == '(' || next == '<') {
    VKPDFSkipString(context);
  } else if ((next >= '0' && next <= '9') || next == '-' || next == '.') {
    VKPDFNextToken(context);
  }
}

// One key of the Info dictionary; false ends the reading.
bool readInfoKey(VKPDFContext *context) {
  VKPDFDocumentInfo &info = context->info;
  // The descriptive texts share one rule, so the table is tried before the chain of special cases.
  // The member pointer picks the slot in the record.
  for (const TextKey &entry : kTextKeys) {
    if (!VKPDFTokenIs(context, entry.key)) continue;
    keepFirst(context, &(info.*entry.member));
    return true;
  }
  if (tokenIsOneOf(context, kDroppedValueTokens)) {
    VKPDFReadValueToken(context);
  } else if (VKPDFTokenIs(context, "(")) {
    // A string stands where a key belongs. Its opening parenthesis is already the current token;
    // the text is read past and not stored.
    VKPDFReadTextString(context, 1, 1);
  } else if (VKPDFTokenIs(context, "/CreationDate")) {
    readDate(context, true);
  } else if (VKPDFTokenIs(context, "/ModDate")) {
    readDate(context, false);
  } else if (tokenIsOneOf(context, kDroppedTexts)) {
    readText(context);
  } else if (VKPDFTokenIs(context, "/Creator") || VKPDFTokenIs(context, "/SavedBy")) {
    // The text must be stored before classifying, because the classifier looks at info.creator and
    // not at the token. With a repeated /Creator it therefore sees the first text again.
    keepFirst(context, &info.creator);
    VKPDFClassifyCreator(context);
  } else if (VKPDFTokenIs(context, "/Producer")) {
    // The same order holds here: the classifier reads info.producer.
    keepFirst(context, &info.producer);
    VKPDFClassifyProducer(context);
  } else if (VKPDFTokenIs(context, "/Trapped")) {
    // The flag is only ever set here; a false value does not clear a flag set earlier.
    if (VKPDFReadBoolean(context)) context->documentFlags |= kVKPDFDocumentTrapped;
  } else if (VKPDFTokenIs(context, "/Encrypt")) {
    // The only branch that can return false and so end the walk.
    return readEncryption(context);
  } else if (tokenIsOneOf(context, kSkippedStrings) || tokenIsOneOf(context, kPrivateKeysB)) {
    VKPDFSkipString(context);
  } else if (VKPDFTokenIs(context, "/AAPL:Keywords")) {
    VKPDFSkipValue(context);
  } else if (VKPDFTokenIs(context, "/Marked")) {
    info.marked = VKPDFReadBoolean(context);
  } else if (VKPDFTokenIs(context, "/GTS_PDFXVersion")) {
    replaceWithText(context, &info.pdfxVersion);
  } else if (VKPDFTokenIs(context, "/GTS_PDFXConformance")) {
    replaceWithText(context, &info.pdfxConformance);
  } else if (VKPDFTokenIs(context, "/CALS_PDFX3Info") ||
             VKPDFTokenIs(context, "/CALS_PDFX1aInfo")) {
    VKPDFSkipDictionary(context, 1);
  } else if (tokenIsOneOf(context, kPrivateKeysA)) {
    // These keys may have no value at all, so the general skip below, which expects one, is not
    // used for them.
    skipPrivateValue(context);
  } else {
    // An unknown key is passed over together with its value, whatever its type.
    VKPDFSkipValue(context);
  }
  return true;
}

// A missing creator reads as an empty text, so the comparisons need no null check.
const char *creatorText(const VKPDFContext *context) {
  return context->info.creator ? context->info.creator->cString() : "";
}

const char *producerText(const VKPDFContext *context) {
  return context->info.producer ? context->info.producer->cString() : "";
}

// The first row whose name matches; 0 when none does.
template <typename Matches>
int32_t findApplication(const VKPDFApplicationName *table, size_t count, Matches &&matches) {
  // Table order decides. Both callers test prefixes, so a row whose name begins another row's name
  // must stand after it: "Word" placed before "WordPerfect" would claim both. Stopping at the
  // first hit also matters for creators, because their test stores the creator version when it
  // matches.
  for (size_t index = 0; index < count; ++index) {
    if (matches(table[index].name)) return table[index].code;
  }
  return 0;
}

// The first application that matches sets the code; without one, while the
// code is unknown, a scanner or conversion producer sets it and marks the
// text as scanned.
template <typename Matches>
void classify(VKPDFContext *context, Matches &&matches) {
  const int32_t code = findApplication(kVKPDFApplications, kVKPDFApplicationCount, matches);
  if (code != 0) {
    // A match in the application table replaces a code that is already set; only the scan table
    // below gives way to a known one.
    context->producerCode = code;
    return;
  }
  // A known code also keeps the scanned flag from being set below.
  if (context->producerCode != 0) return;
  const int32_t scanCode = findApplication(kVKPDFScanProducers, kVKPDFScanProducerCount, matches);
  if (scanCode == 0) return;
  context->producerCode = scanCode;
  context->documentFlags |= kVKPDFDocumentScanned;
}

// Adobe Acrobat's capture plug-ins: "Adobe Acrobat <version> Paper Capture".
bool isAcrobatCapture(const char *producer) {
  // The caller has already checked the "Adobe Acrobat" prefix; without that, this pointer could
  // lie beyond the end of a shorter text.
  const char *after = producer + strlen("Adobe Acrobat");
  const char *space = strchr(after, ' ');
  if (space == nullptr) return false;
  // The version is whatever stands between the two spaces. In "Adobe Acrobat 9.0 Paper Capture"
  // the first space precedes "9.0", the second follows it, and rest becomes "Paper Capture".
  // "Adobe Acrobat 9.0" alone has no second space and is not a capture plug-in.
  const char *followingSpace = strchr(space + 1, ' ');
  if (followingSpace == nullptr) return false;
  const char *rest = followingSpace + 1;
  for (const char *word : {"Paper Capture", "Capture", "Image Conversion"}) {
    // Compared as a case-sensitive prefix, so more text may follow the word.
    if (strncmp(rest, word, strlen(word)) == 0) return true;
  }
  return false;
}

}  // namespace

int32_t VKPDFCreatorStartsWith(VKPDFContext *context, const char *name) {
  const char *creator = creatorText(context);
  const size_t length = strlen(name);
  // An empty name is refused, since comparing zero characters would match every creator.
  if (length == 0 || strncmp(creator, name, length) != 0) return 0;
  // The search starts behind the name, so spaces inside the name are not taken for the one before
  // the version. With the name "Word" and the creator "Word 11.5", the number is parsed from
  // "11.5". Without a space the earlier version stays.
  const char *space = strchr(creator + length, ' ');
  if (space != nullptr) context->info.creatorVersion = VKParseDouble(space + 1);
  return 1;
}

int32_t VKPDFProducerStartsWith(VKPDFContext *context, const char *name) {
  return VKHasPrefix(producerText(context), name, true) ? 1 : 0;
}

void VKPDFClassifyCreator(VKPDFContext *context) {
  // There is no check of the current code here, unlike in VKPDFClassifyProducer, so a creator that
  // matches an application overrides what the producer gave.
  classify(context,
           [context](const char *name) { return VKPDFCreatorStartsWith(context, name) != 0; });
}

void VKPDFClassifyProducer(VKPDFContext *context) {
  const char *producer = producerText(context);
  // Done before the early return below, so that a capture plug-in marks the text as scanned even
  // when the creator has already settled the code.
  if (VKHasPrefix(producer, "Adobe Acrobat", true) && isAcrobatCapture(producer)) {
    context->documentFlags |= kVKPDFDocumentScanned;
  }
  // A code other than Acrobat's is kept, which lets the creator prevail whichever key comes first.
  // Acrobat's code may be replaced by a more telling application match; when none is found,
  // classify leaves it, because it is not 0.
  if (context->producerCode != 0 && context->producerCode != kVKPDFApplicationAcrobat) return;
  classify(context,
           [context](const char *name) { return VKPDFProducerStartsWith(context, name) != 0; });
}

void VKPDFReadInfo(VKPDFContext *context, VKPDFObjectRef *ref) {
  // An object that only holds a reference leads to the dictionary.
  VKPDFObjectRef target = *ref;
  // The hop limit ends cycles through several objects, such as 5 to 7 to 5, which the test for a
  // self-reference does not catch.
  for (int32_t hop = 0; hop < kMaximumInfoHops && target.number > 0; ++hop) {
    VKPDFObjectRef next;
    // When the object cannot be entered, is empty or does not begin with a number, next stays as
    // constructed and the loop ends with the current target.
    if (VKPDFPushReference(context, &target) && VKPDFAtEnd(context) == 0) {
      VKPDFNextToken(context);
      if (VKPDFTokenIsNumber(context)) VKPDFReadObjectRef(context, &next);
    }
    // Runs whatever the push returned, and before target changes, because it takes the same
    // reference that was pushed.
    VKPDFPopReference(context, &target);
    if (next.number <= 0 || next.number == target.number) break;
    // The caller's reference moves along too. If object 12 holds only "15 0 R" and object 15 is
    // the dictionary, ref comes back naming 15, and 15 is what is walked.
    target = next;
    *ref = next;
  }
  VKPDFWalkDictionary(context, &target, readInfoKey);
}
