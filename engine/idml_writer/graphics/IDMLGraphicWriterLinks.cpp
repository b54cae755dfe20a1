/*
 * Writes the two pieces that go inside a placed graphic's element: the link to its source file and
 * the settings of a generated QR code. For a link, each attribute comes from the stored record
 * first, then from the graphic or a fixed default, so a half-filled record still gives a complete
 * element. Attributes go out in a fixed order that shifts with the target version. The text of the
 * last formatted time is kept in the writer between links. The QR code part checks the kind before
 * it writes, so an unknown kind leaves no partial element behind.
 */
#include <cstdio>
#include <string>

#include "engine/foundation/io/VKFileTime.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/graphics/IDMLGraphicWriter.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLURL.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKQRCode.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"

namespace {

constexpr int32_t kRenditionActual = 1;
constexpr int32_t kStoredStateContained = 2;
constexpr int32_t kStoredStateNormal = 4;
constexpr int32_t kRenditionDataVersion = vkInDesignVersion::kVersion13;
constexpr int32_t kRenditionLastVersion = vkInDesignVersion::kVersion13_1;
constexpr int32_t kDefaultLinkClientID = 257;
constexpr uint32_t kFileTypeRTF = 0x52544600;   // "RTF" and a zero byte
constexpr uint32_t kFileTypeWord = 0x4D535744;  // 'MSWD'
constexpr uint32_t kFileTypeICML = 0x69636D61;  // 'icma'
constexpr uint32_t kGraphicNotShownInUI = 1u << 17;
// A bound in bytes on the format, time and size texts copied from a link record; the URI and the
// import stamp do not pass through it.
constexpr size_t kStoredTextLimit = 1024;

// A stored text as it stands, at most kStoredTextLimit bytes.
std::string storedText(const VKString *text) {
  // Null and empty texts both come back as an empty string, which writeLink reads as "nothing
  // stored" and replaces with a default or a computed value.
  if (text == nullptr || text->length() == 0) return {};
  std::string value = text->cString();
  if (value.size() > kStoredTextLimit) value.resize(kStoredTextLimit);
  return value;
}

}  // namespace

// Returns a reference to the one kept text, so the next call for another second overwrites it. Use
// or copy the result before calling again.
const std::string &IDMLGraphicWriter::linkTimeText(uint64_t fileTime) {
  // One text for each second the link times name.
  const int64_t seconds = VKFileTimeSeconds(fileTime);
  // The flag is needed beside the second: before the first call linkTimeSeconds holds no real
  // answer, and a match against it would return a text that was never formatted.
  if (linkTimeKept && seconds == linkTimeSeconds) return linkTime;
  // The new string is adopted, so it is released on return. A null result becomes an empty text
  // and is kept like any other, so the same second is not formatted again.
  VKRef<VKString> text = VKRef<VKString>::adopt(VKFormatFileTimeSeconds(seconds, nullptr));
  linkTime = text ? std::string(text->cString()) : std::string();
  linkTimeSeconds = seconds;
  linkTimeKept = true;
  return linkTime;
}

// Writes one Link element and returns 0 in every case; a null link writes nothing. The URI is
// taken from replacementPath, then the record, then the graphic's path, and the chosen one is not
// stored back in the record.
int32_t IDMLGraphicWriter::writeLink(VKLinkFileInfo *link, VKObject *filePathHolder,
                                     VKObject *graphic, VKString *replacementPath) {
  if (link == nullptr) return 0;
  VKLinkFileInfoRec &record = link->record;
  auto *picture = dynamic_cast<VKPicBox *>(graphic);
  auto *graphicPath = dynamic_cast<VKString *>(filePathHolder);
  if (graphicPath == nullptr && picture != nullptr)
    graphicPath = picture->record.file.location.get();
  // The new id is stored in the record and not just written, so writing the same link again gives
  // the same Self.
  if (record.Self == 0 && documentData != nullptr) record.Self = VKNextObjectID(documentData);

  beginElement("Link");
  writeObjectRefAttribute("Self", record.Self);
  writeAttribute("AssetURL", "$ID/");
  writeAttribute("AssetID", "$ID/");
  // RenditionData has one of two places. In the tests' terms, target 3072 leaves it out, 3328 puts
  // it right after AssetID, and 3344 puts it last, after LinkResourceSize.
  const bool withRendition = targetVersion >= kRenditionDataVersion;
  const bool renditionLast = targetVersion >= kRenditionLastVersion;
  if (withRendition && !renditionLast) {
    writeEnumAttribute("RenditionData", vkIDMLEnumTable::kLinkResourceRenditionType,
                       kRenditionActual);
  }
  VKString *uri = replacementPath;
  if (!VKHasText(uri))
    uri = VKHasText(record.LinkResourceURI.get()) ? record.LinkResourceURI.get() : nullptr;
  // The graphic's path counts only when the graphic is a picture box. If no source has text, the
  // attribute is left out instead of being written empty.
  if (uri == nullptr && picture != nullptr && VKHasText(graphicPath)) uri = graphicPath;
  if (uri != nullptr) writeAttribute("LinkResourceURI", VKPercentEncodeURL(uri));
  const std::string format = storedText(record.LinkResourceFormat.get());
  writeAttribute("LinkResourceFormat", "$ID/" + (format.empty() ? std::string("TIFF") : format));

  int32_t storedState = record.StoredState;
  const bool inDesign =
      documentData != nullptr && documentData->documentType == kVKDocumentTypeInDesign;
  // A picture counts as embedded only if it is marked so and still has image data; the mark alone
  // does not keep the stored state.
  const bool embeddedPicture = picture != nullptr && picture->record.values[4] != 0 &&
                               VKPictureHasImageData(picture->record);
  // For an InDesign document the stored state is worked out afresh from the link class and file
  // type. Embedded pictures, and links of other document types, keep the state in the record.
  if (inDesign && !embeddedPicture) {
    const bool contained = record.LinkClassID == kExportedLinkClassID ||
                           record.LinkClassID == kStoryLinkClassID ||
                           record.fileType == kFileTypeRTF || record.fileType == kFileTypeWord ||
                           record.fileType == kFileTypeICML;
    storedState = contained ? kStoredStateContained : kStoredStateNormal;
  }
  writeEnumAttribute("StoredState", vkIDMLEnumTable::kLinkResourceStoreState, storedState);
  writeIntAttribute("LinkClassID",
                    record.LinkClassID != 0 ? record.LinkClassID : kDefaultLinkClassID);
  writeIntAttribute("LinkClientID",
                    record.LinkClientID != 0 ? record.LinkClientID : kDefaultLinkClientID);
  writeBoolAttribute("LinkResourceModified", (record.flags & kVKLinkResourceModified) != 0);
  writeBoolAttribute("LinkObjectModified", (record.flags & kVKLinkObjectModified) != 0);
  // The graphic can only hide a link: its flag overrides a set kVKLinkShowInUI, but a clear flag
  // does not show a link whose own bit is off.
  const bool hiddenByGraphic =
      picture != nullptr && (picture->record.flags & kGraphicNotShownInUI) != 0;
  writeBoolAttribute("ShowInUI", !hiddenByGraphic && (record.flags & kVKLinkShowInUI) != 0);
  writeBoolAttribute("CanEmbed", (record.flags & kVKLinkCanEmbed) != 0);
  writeBoolAttribute("CanUnembed", (record.flags & kVKLinkCanUnembed) != 0);
  writeBoolAttribute("CanPackage", (record.flags & kVKLinkCanPackage) != 0);
  writeEnumAttribute("ImportPolicy", vkIDMLEnumTable::kLinkImportPolicy, record.ImportPolicy);
  writeEnumAttribute("ExportPolicy", vkIDMLEnumTable::kLinkExportPolicy, record.ExportPolicy);
  if (record.LinkImportStamp) {
    writeAttribute("LinkImportStamp",
                   VKEscapeIDMLString(record.LinkImportStamp.get(), kVKEscapeSet11));
  }

  // A picture's own file date is no text here: the link creation turns it
  // into the link's modification time, which is formatted below.
  std::string modification = storedText(record.LinkImportModificationTime.get());
  // A stored text wins over the numeric file time, so a date already held as text is not
  // reformatted.
  if (modification.empty()) {
    modification = linkTimeText(static_cast<uint64_t>(record.times[kVKLinkModificationTime]));
  }
  writeAttribute("LinkImportModificationTime", modification);
  std::string importTime = storedText(record.LinkImportTime.get());
  writeAttribute("LinkImportTime", importTime.empty() ? linkTimeText(0) : importTime);
  // The export time is written for links of the exported class alone; other links get no such
  // attribute, even if the record holds a text.
  if (record.LinkClassID == kExportedLinkClassID) {
    const std::string exportTime = storedText(record.LinkExportTime.get());
    writeAttribute("LinkExportTime", exportTime.empty() ? linkTimeText(0) : exportTime);
  }
  std::string size = storedText(record.LinkResourceSize.get());
  if (size.empty() && record.resourceSize != 0) {
    // The package form: the upper and the lower 32 bits in hexadecimal.
    char text[32];
    std::snprintf(text, sizeof text, "%x~%x", static_cast<unsigned>(record.resourceSize >> 32),
                  static_cast<unsigned>(record.resourceSize & 0xFFFFFFFFu));
    size = text;
  }
  // A size of zero without a text means unknown, and the attribute is then left out.
  if (!size.empty()) writeAttribute("LinkResourceSize", size);
  if (withRendition && renditionLast) {
    writeEnumAttribute("RenditionData", vkIDMLEnumTable::kLinkResourceRenditionType,
                       kRenditionActual);
  }
  closeTag(true);
  return 0;
}

// Turns a colour id into the escaped swatch name that a property can hold. A null output makes the
// call do nothing.
int32_t IDMLGraphicWriter::qrCodeSwatchReference(int32_t colorID, std::string *output) {
  if (output == nullptr) return 0;
  // The colour found may carry an id other than the one asked for; its own id is used unless that
  // is zero.
  if (const VKColorData *color = swatchWriter.findColor(colorID)) {
    if (color->record.colorID != 0) colorID = color->record.colorID;
  }
  // Ids of zero or below name no swatch and fall back to the document's black. Without document
  // data the id goes on unchanged.
  if (colorID <= 0 && documentData != nullptr) colorID = documentData->blackSwatchID;
  *output = swatchWriter.colorName(colorID, kVKEscapeSet17);
  return 0;
}

int32_t IDMLGraphicWriter::writeQRCode(const VKPicBoxRec *graphic) {
  if (graphic == nullptr || !graphic->qrCode) return 0;
  const VKQRCodeRec &code = graphic->qrCode->record;
  const char *element = nullptr;
  // The element name is settled before any output, so returning from the default case leaves the
  // stream untouched.
  switch (code.type) {
    case kVKQRCodeEmail:
      element = "EmailQRCode";
      break;
    case kVKQRCodeHyperlink:
      element = "HyperlinkQRCode";
      break;
    case kVKQRCodePlainText:
      element = "PlainTextQRCode";
      break;
    case kVKQRCodeVCard:
      element = "VCardQRCode";
      break;
    case kVKQRCodeTextMessage:
      element = "TextMessageQRCode";
      break;
    default:
      return 0;
  }
  // Taken before the element is begun, so that the child lines and the end tag are all indented
  // from the element's own level.
  const int32_t level = depth;
  auto text = [&](const char *name, const VKRef<VKString> &value) {
    writeAttribute(name, VKEscapeIDMLString(value.get(), kVKEscapeSet11));
  };
  beginElement(element);
  writeObjectRefAttribute("Self", code.Self);
  switch (code.type) {
    case kVKQRCodeEmail:
      text("EmailAddress", code.EmailAddress);
      text("Subject", code.Subject);
      text("Body", code.Body);
      break;
    case kVKQRCodeHyperlink:
      // The address has an escape set of its own, unlike the other texts, which share the one in
      // the lambda above.
      writeAttribute("UrlLink", VKEscapeIDMLString(code.UrlLink.get(), kVKEscapeSet523));
      break;
    case kVKQRCodePlainText:
      text("PlainText", code.PlainText);
      break;
    case kVKQRCodeVCard:
      text("Website", code.Website);
      text("PostalCode", code.PostalCode);
      text("Country", code.Country);
      text("City", code.City);
      // Only this text is left out when absent. The others are written even when null, as empty
      // attributes.
      if (code.AdrState) text("AdrState", code.AdrState);
      text("StreetAddress", code.StreetAddress);
      text("Organisation", code.Organisation);
      text("Email", code.Email);
      text("Phone", code.Phone);
      text("CellPhone", code.CellPhone);
      text("JobTitle", code.JobTitle);
      text("LastName", code.LastName);
      text("FirstName", code.FirstName);
      break;
    // Here the default can only be a text message, since the first switch has returned for unknown
    // kinds. A kind added to that switch alone would be written with these two attributes.
    default:
      text("TextMessage", code.TextMessage);
      text("CellNumber", code.CellNumber);
      break;
  }
  closeTag(false);
  indent(level + 1);
  beginProperties();
  indent(level + 2);
  std::string swatch;
  qrCodeSwatchReference(code.QrCodeSwatch, &swatch);
  writeStringProperty("QrCodeSwatch", swatch.c_str(), false);
  indent(level + 1);
  endProperties();
  indent(level);
  endElement(element);
  return 0;
}
