#include <cstring>
#include <string_view>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"

namespace {

constexpr std::string_view kPacketBegin = "<?xpacket begin=";
constexpr std::string_view kMetaEnd = "</x:xmpmeta>";
constexpr const char *kReadOnlyPacketEnd = "<?xpacket end=\"r\"?>";
// The end tag is looked for from this many bytes before the packet's end.
constexpr int64_t kMetaEndSearchOffset = 33;
// Bytes of a stored packet before its text.
constexpr int64_t kStoredPacketHeaderLength = 10;
// The document error "Corrupt Metadata".
constexpr int32_t kCorruptMetadataError = 18;
// Written when the document has no usable XMP packet: a part holding only the
// XML declaration would not be well-formed XML.
constexpr const char *kEmptyMetadata =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/>"
    "</x:xmpmeta>\n";

bool holdsControlBytes(const uint8_t *bytes, int64_t count) {
  for (int64_t index = 0; index < count; ++index) {
    uint8_t byte = bytes[index];
    if (byte < 32 && byte != '\t' && byte != '\n' && byte != '\r') return true;
  }
  return false;
}

// Reads the begin marker and the packet id of a packet's begin instruction.
void readPacketBegin(IDMLWriter *writer, std::string_view text) {
  writer->xmpPacketID[0] = 0;
  if (text.size() <= kPacketBegin.size() || text.substr(0, kPacketBegin.size()) != kPacketBegin)
    return;
  char quote = text[kPacketBegin.size()];
  if (quote != '"' && quote != '\'') return;

  size_t position = kPacketBegin.size() + 1;
  writer->xmpMarker = 0;
  for (; position < text.size() && text[position] != quote; ++position) {
    writer->xmpMarker = writer->xmpMarker * 256 + static_cast<uint8_t>(text[position]);
  }
  // Past the closing quote of the begin value to the opening one of the id.
  position = text.find(quote, position + 1);
  if (position == std::string_view::npos) return;
  size_t length = 0;
  for (++position;
       position < text.size() && text[position] != quote && length < kIDMLPacketIdSize - 1;
       ++position) {
    writer->xmpPacketID[length++] = text[position];
  }
  writer->xmpPacketID[length] = 0;
}

// CDATA content with every "]]>" split across two sections.
void writeCDATAContent(IDMLWriter *writer, const uint8_t *bytes, int64_t count) {
  std::string_view text(reinterpret_cast<const char *>(bytes), static_cast<size_t>(count));
  size_t start = 0;
  for (size_t end = text.find("]]>"); end != std::string_view::npos;
       end = text.find("]]>", end + 1)) {
    writer->writeBlock(text.data() + start, static_cast<int64_t>(end + 2 - start));
    writer->writeString("]]><![CDATA[");
    start = end + 2;
  }
  writer->writeBlock(text.data() + start, static_cast<int64_t>(text.size() - start));
}

// The document's XMP packet, as a package reader kept it; null when none.
const VKData *documentXMPPacket(const VKDocumentDataRec *record) {
  return record != nullptr ? record->xmpMetadata : nullptr;
}

}  // namespace

void IDMLWriter::xmpBeginMarker(char *text) {
  if (xmpMarker == 0) xmpMarker = kIDMLDefaultContentMarker;
  int length = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    uint8_t byte = static_cast<uint8_t>(xmpMarker >> shift);
    if (byte == 0 && length == 0) continue;
    text[length++] = static_cast<char>(byte);
    if (byte == 0) return;
  }
  text[length] = 0;
}

int32_t IDMLWriter::writeMetadataXML() {
  return writeMetadataContent(documentXMPPacket(documentData));
}

int32_t IDMLWriter::writeMetadataContent(const VKData *packet) {
  writeXMLDeclaration();
  if (packet == nullptr) {
    writeString(kEmptyMetadata);
    return 0;
  }
  if (packet->length() <= 0) {
    addDocumentError(vkReader::kVKDocumentErrorRead, vkReader::kVKDocumentErrorWarn,
                     kCorruptMetadataError);
    writeString(kEmptyMetadata);
    return 0;
  }

  // The packet text ends before its last byte, or at an earlier 0 byte. The
  // document's own bytes are never changed.
  const char *bytes = reinterpret_cast<const char *>(packet->bytes());
  std::string_view text(bytes, strnlen(bytes, static_cast<size_t>(packet->length() - 1)));
  readPacketBegin(this, text);

  int64_t found = -1;
  for (int64_t start = static_cast<int64_t>(text.size()) - kMetaEndSearchOffset;
       start >= 1 && found < 0; --start) {
    if (text.substr(static_cast<size_t>(start), kMetaEnd.size()) == kMetaEnd) found = start;
  }
  if (found < 0) {
    writeString(kEmptyMetadata);
    return 0;
  }

  size_t lineEnd = text.find('\n', static_cast<size_t>(found));
  if (lineEnd == std::string_view::npos) {
    writeBytes(text.data(), static_cast<int64_t>(text.size()));
    return 0;
  }
  writeBytes(text.data(), static_cast<int64_t>(lineEnd + 1));
  writeString(kReadOnlyPacketEnd);
  return 0;
}

int32_t IDMLWriter::writeMetadataPacketPreference(const VKData *storedPacket) {
  if (storedPacket == nullptr) return 0;
  if (documentData && documentData->documentType == kVKDocumentTypeInDesign) return 0;
  if (context.appPreferences && context.appPreferences->omitMetadataPacket != 0) return 0;
  int64_t bodyLength = storedPacket->length() - kStoredPacketHeaderLength;
  if (bodyLength <= 0) return 0;
  const uint8_t *body = storedPacket->bytes() + kStoredPacketHeaderLength;
  if (holdsControlBytes(body, bodyLength)) {
    addDocumentError(vkReader::kVKDocumentErrorRead, vkReader::kVKDocumentErrorWarn,
                     kCorruptMetadataError);
    return 0;
  }

  int32_t level = depth;
  indent(level);
  beginElement("MetadataPacketPreference");
  closeTag(false);
  indent(level + 1);
  beginProperties();
  indent(level + 2);
  writeString("<Contents><![CDATA[<?xpacket begin=\"");
  char marker[8];
  xmpBeginMarker(marker);
  std::string begin = std::string(marker) + "\" id=\"" + xmpPacketID + "\"?>\n";
  writeCDATAContent(this, reinterpret_cast<const uint8_t *>(begin.data()),
                    static_cast<int64_t>(begin.size()));
  writeCDATAContent(this, body, bodyLength);
  writeString(kReadOnlyPacketEnd);
  writeString("]]></Contents>\n");
  indent(level + 1);
  endProperties();
  indent(level);
  endElement("MetadataPacketPreference");
  depth = level;
  return 0;
}
