// Links of placed files: the link record of documents before 6.0, the link
// object and its resource from 6.0 on. Old Mac and Windows paths become
// "file:/Volumes/" paths, cloud-library assets resolve to their local
// files, and a file that moved with its document is looked for beside it.

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/io/VKLocateLinkedFile.h"
#include "engine/foundation/strings/VKNumberParse.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKFileTypes.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKFile.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/readers/indesign/IDLinkReader.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

namespace {

// The decoded texts of a link are kept in buffers of this many bytes, the
// terminating zero included.
constexpr size_t kLinkTextBuffer = 1024;

// Cuts text to at most limit bytes without splitting a UTF-8 character.
void cutAtCharacter(std::string *text, size_t limit) {
  if (text->size() <= limit) return;
  // The byte at cut is the first one dropped, so the cut moves back while that byte is a
  // continuation byte (10xxxxxx). With 1022 letters, then C3 A9, and limit 1023, byte 1023 is A9,
  // cut becomes 1022 and the whole character goes.
  size_t cut = limit;
  while (cut > 0 && (static_cast<uint8_t>((*text)[cut]) & 0xC0) == 0x80) --cut;
  text->resize(cut);
}

// The bytes go through uint8_t because std::tolower is undefined for negative values, which a
// plain char of a UTF-8 text can have.
bool startsWithIgnoringCase(const std::string &text, const char *prefix) {
  const size_t length = std::strlen(prefix);
  if (text.size() < length) return false;
  for (size_t index = 0; index < length; ++index) {
    if (std::tolower(static_cast<uint8_t>(text[index])) !=
        std::tolower(static_cast<uint8_t>(prefix[index]))) {
      return false;
    }
  }
  return true;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// True when every one of the given bits is set; a word with just some of them does not count.
bool hasBits(uint32_t word, uint32_t bits) { return (word & bits) == bits; }

}  // namespace

// Decodes count stored bytes, where an escape counts as three, into a new string that the caller
// has to adopt. The loop also ends at the end of the data, so a count that is too large yields the
// text that is there.
VKString *IDLinkReader::readPercentEncodedString(VKData *data, int64_t count) {
  std::string decoded;
  bool flagged = false;
  int64_t consumed = 0;
  while (data != nullptr && consumed < count && !data->isAtEnd()) {
    const uint8_t c = data->readByte();
    ++consumed;
    uint8_t byte = c;
    // Only a "%" with two hexadecimal digits is an escape. A "%" followed
    // by anything else is a percent sign of the file's own name: decoding
    // it as well would turn "100%zz.tif" into a byte no such file has, and
    // the link would name a file that is nowhere.
    if (c == '%' && consumed + 2 <= count && data->length() - data->position() >= 2) {
      const uint8_t *next = data->currentBytes();
      if (VKIsHexDigit(next[0]) && VKIsHexDigit(next[1])) {
        byte = VKHexPairToByte(static_cast<char>(next[0]), static_cast<char>(next[1]));
        // The two digits were looked at without moving, so data and consumed both advance here;
        // otherwise they would be read again as text.
        data->skip(2);
        consumed += 2;
        // An escaped zero ends the text with a warning, while a plain zero byte below ends it
        // silently.
        if (byte == 0) {
          flagged = true;
          break;
        }
      }
    } else if (c == 0) {
      break;
    }
    decoded.push_back(static_cast<char>(byte));
  }
  // After an early end the rest of the stored text is passed over, so that the caller's next field
  // is read from its own place.
  if (data != nullptr && consumed < count) data->skip(count - consumed);
  if (decoded.size() > kLinkTextBuffer - 1) {
    cutAtCharacter(&decoded, kLinkTextBuffer - 1);
    flagged = true;
  }
  // A path cut short (at an escaped zero byte or at the buffer's size) no
  // longer names the placed file; the warning tells the user why the link
  // will be missing instead of letting it fail unexplained.
  if (flagged)
    VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorWarn, 17,
                       "Link Path");
  return new VKString(decoded.data(), static_cast<int64_t>(decoded.size()));
}

// Rewrites the string in place, so a caller that wants to keep the stored spelling has to pass a
// copy. From 6.0 on the text stays as it is.
void IDLinkReader::normalizeLinkPath(VKString *path) {
  if (path == nullptr || context_.versionCode >= kVersion6 || path->cString() == nullptr) return;
  std::string text(path->cString(), static_cast<size_t>(path->length()));
  cutAtCharacter(&text, kLinkTextBuffer - 1);
  // Remembers that the text was already a slash path. A colon in it then belongs to a file name
  // and stays, unless the rest has a Windows form.
  bool prefixRemoved = false;
  if (startsWithIgnoringCase(text, "file:")) {
    text.erase(0, 5);
    prefixRemoved = true;
  }
  if (startsWithIgnoringCase(text, "/Volumes/")) {
    text.erase(0, 9);
    prefixRemoved = true;
  }
  // Tested after the prefixes are gone, so "file:C:\a.tif" counts as Windows too. The drive's
  // colon and the backslash each become a slash, which gives "file:/Volumes/C//a.tif".
  const bool windows =
      (text.size() >= 4 && isLetter(text[0]) && text[1] == ':' && text[2] == '\\') ||
      (text.size() >= 3 && text[0] == '\\' && text[1] == '\\');
  for (char &c : text) {
    if (windows && (c == '\\' || c == ':')) c = '/';
    if (!windows && !prefixRemoved && c == ':') c = '/';
  }
  const std::string result = "file:/Volumes/" + text;
  path->clear();
  path->appendBytes(result.data(), static_cast<int64_t>(result.size()));
}

// Returns 1 when the file was found, now or by an earlier call, and may then change
// file->location. The search starts from the path of the document.
int32_t IDLinkReader::locateLinkedFile(VKLinkFileInfo *link, VKFileRec *file) {
  if (link == nullptr || file == nullptr || !VKHasText(file->location)) return 0;
  if (link->record.flags & kIDLinkNoLocalFile) return 0;
  // A success is remembered in the record, so a second call does not search again. A failure is
  // not remembered.
  if (link->record.flag != 0) return 1;
  VKUniStr1024 located;
  VKUTF8ToUniStr(file->location->cString(), &located);
  if (!VKLocateLinkedFile(context_.document.filePath(), &located)) return 0;
  link->record.flag = 1;
  auto path = VKRef<VKString>::adopt(new VKString(&located));
  // The location changes just when the search came back with another path. LinkResourceURI follows
  // with its own copy if the record has one; a null one stays null.
  if (!path->isEqualToString(file->location.get())) {
    file->location = path;
    if (link->record.LinkResourceURI)
      link->record.LinkResourceURI = VKRef<VKString>::adopt(path->copy());
  }
  return 1;
}

// Derives the file type from the format name and overwrites what was there, with 0 when there is
// no name. It therefore has to run after LinkResourceFormat is read.
void IDLinkReader::setLinkFileType(VKLinkFileInfo *link) {
  if (link == nullptr) return;
  link->record.fileType = VKHasText(link->record.LinkResourceFormat)
                              ? VKFileTypeForFormatName(link->record.LinkResourceFormat.get())
                              : 0;
}

// Fills link, and file if given, from one packet. The old file link holds its fields itself; the
// reference tags hold an id that leads to a link object and from there to its resource. A packet
// of 8 bytes or fewer leaves both untouched.
void IDLinkReader::readLink(IDPacket *packet, VKLinkFileInfo *link, VKFileRec *file) {
  if (packet == nullptr || link == nullptr || !objects_.hasPacketData(packet) ||
      packet->data->length() <= 8)
    return;
  VKLinkFileInfoRec &record = link->record;
  VKData *data = packet->data.get();
  record.linkKind = kVKLinkKindPicture;
  record.flags &= ~(kVKLinkResourceModified | kVKLinkObjectModified);
  record.flags |= kVKLinkShowInUI | kVKLinkCanEmbed | kVKLinkCanUnembed | kVKLinkCanPackage;
  switch (packet->tag) {
    case tag::kFileLink: {
      record.Self = packet->ownerKey;
      record.resourceSize = static_cast<uint64_t>(data->readInt64());
      record.times[kVKLinkCreationTime] = data->readInt64();
      data->skip(4);
      record.fileType = data->readUInt32();
      record.members[0] = VKRef<VKObject>::adopt(objects_.readString(data));
      record.members[1] = VKRef<VKObject>::adopt(objects_.readString(data));
      record.values[0] = static_cast<int32_t>(data->readUInt32());
      record.values[1] = static_cast<int32_t>(data->readUInt32());
      // Looks at the next word and goes back, because the record has either one or two strings
      // before the format name. The bit patterns are tried in both byte orders, and 0x1008000
      // counts from version 5 on.
      const int64_t at = data->position();
      const uint32_t w = data->readUInt32();
      data->seek(at);
      const bool uriFirst = (context_.versionCode >= kVersion5 &&
                             (hasBits(w, 0x1008000) || hasBits(VKReverseBytes32(w), 0x1008000))) ||
                            hasBits(w, 0x1000080) || hasBits(VKReverseBytes32(w), 0x1000080);
      VKRef<VKString> uri;
      if (uriFirst) uri = VKRef<VKString>::adopt(objects_.readString(data));
      // Read in both layouts: with a URI first, this string has to be consumed so that the format
      // name below starts at the right place.
      auto second = VKRef<VKString>::adopt(objects_.readString(data));
      if (!uri) uri = second;
      if (!VKHasText(uri)) {
        // Without a path the first member string serves as one. It is retained before the member
        // is replaced on the next line, which would otherwise drop the record's reference to it.
        uri = VKRef<VKString>::retain(static_cast<VKString *>(record.members[0].get()));
        record.members[0] = VKRef<VKObject>::adopt(new VKString(""));
      }
      if (file != nullptr) {
        file->location =
            uri ? VKRef<VKString>::adopt(uri->copy()) : VKRef<VKString>::adopt(new VKString(""));
        normalizeLinkPath(file->location.get());
      }
      // Empty but not null, so that locateLinkedFile can put the found path here when it differs
      // from the stored one.
      record.LinkResourceURI = VKRef<VKString>::adopt(new VKString(""));
      record.LinkResourceFormat = VKRef<VKString>::adopt(objects_.readString(data));
      record.RenditionData = 1;
      locateLinkedFile(link, file);
      setLinkFileType(link);
      break;
    }
    case tag::kLinkReference:
    case tag::kLinkReference6:
    case tag::kDestinationLink:
    case tag::kDestinationLinkAlternative: {
      // The id of the link object lies behind 8 bytes. object stays held until readLinkObject
      // returns, since linkObject was obtained from it.
      data->skip(8);
      const auto linkId = static_cast<int32_t>(data->readUInt32());
      record.Self = linkId;
      auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(linkId));
      IDPacket *linkObject = InDesignFileMgr::packetOfObject(object.get(), tag::kLinkObject);
      if (linkObject != nullptr) {
        record.LinkClassID = 35906;
      } else if ((linkObject = InDesignFileMgr::packetOfObject(
                      object.get(), tag::kLinkObjectAlternative)) != nullptr) {
        record.LinkClassID = 35908;
      }
      if (objects_.hasPacketData(linkObject)) readLinkObject(linkObject, link, file);
      break;
    }
    default:
      break;
  }
}

// Reads the resource first and then fills the gaps with the link object's own stamp and times. If
// the resource gave creation time 11 and this packet says 1, 11 stays.
void IDLinkReader::readLinkObject(IDPacket *packet, VKLinkFileInfo *link, VKFileRec *file) {
  if (link == nullptr || !objects_.hasPacketData(packet)) return;
  VKLinkFileInfoRec &record = link->record;
  VKData *data = packet->data.get();
  data->skip(8);
  const auto resourceId = static_cast<int32_t>(data->readUInt32());
  if (auto resource = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(resourceId))) {
    readLinkResource(resource.get(), link, file);
  }
  // The stamp starts at byte 32: 8 bytes, the 4 of the resource id, then 20 that are passed over.
  data->seek(12);
  data->skip(20);
  auto stamp = VKRef<VKString>::adopt(objects_.readString(data));
  if (!VKHasText(record.LinkImportStamp) && VKHasText(stamp)) record.LinkImportStamp = stamp;
  // Both times are read before either is tested, so the second comes from the right place even
  // when the first is not needed.
  const int64_t created = data->readInt64();
  const int64_t modified = data->readInt64();
  if (record.times[kVKLinkCreationTime] == 0) record.times[kVKLinkCreationTime] = created;
  if (record.times[kVKLinkModificationTime] == 0) record.times[kVKLinkModificationTime] = modified;
  record.RenditionData = 1;
}

void IDLinkReader::readLinkResource(IDMarkerPacket *resource, VKLinkFileInfo *link,
                                    VKFileRec *file) {
  if (link == nullptr) return;
  IDPacket *packet = InDesignFileMgr::packetOfObject(resource, tag::kLinkResource);
  if (!objects_.hasPacketData(packet)) return;
  VKLinkFileInfoRec &record = link->record;
  // Stands in when the caller wants no file record, so the steps below need no null checks.
  VKFileRec scratch;
  if (file == nullptr) file = &scratch;
  VKData *data = packet->data.get();
  data->skip(1);
  const int64_t count = std::max<int64_t>(0, parts::readCount(data));
  file->location = VKRef<VKString>::adopt(readPercentEncodedString(data, count));
  // The record gets a normalized copy, while file->location keeps the decoded text, which the
  // cloud-library test below looks at.
  record.LinkResourceURI = VKRef<VKString>::adopt(file->location->copy());
  normalizeLinkPath(record.LinkResourceURI.get());
  record.LinkClientID = static_cast<int32_t>(data->readUInt32());
  data->skip(8);
  const auto embedded = static_cast<int32_t>(data->readUInt32());
  record.embeddedObjectID = embedded;
  if (embedded != 0) record.StoredState = 3;
  auto stamp = VKRef<VKString>::adopt(objects_.readString(data));
  // An empty stamp does not erase one the record already has.
  if (VKHasText(stamp)) record.LinkImportStamp = stamp;
  record.times[kVKLinkCreationTime] = data->readInt64();
  record.resourceSize = static_cast<uint64_t>(data->readInt64());
  record.LinkResourceFormat = VKRef<VKString>::adopt(objects_.readString(data));
  record.RenditionData = 1;

  // Cloud-library assets resolve to their local files.
  if (isCCLibraryPath(file->location.get())) {
    auto imagePath = VKRef<VKString>::adopt(ccLibraryImagePath(file->location.get()));
    if (imagePath) {
      file->names[0] = imagePath;
      // The name is derived from the original location, so the location may be replaced by the
      // image path only after this.
      if (auto name = VKRef<VKString>::adopt(ccLibraryImageName(file->location.get())))
        file->names[1] = name;
      file->location = VKRef<VKString>::adopt(imagePath->copy());
    }
  }
  if (VKHasText(record.LinkImportStamp) &&
      (!VKHasText(file->names[1]) || !VKHasText(file->names[2]))) {
    readAssetNames(record.LinkImportStamp.get(), file);
  }

  // Must come before locateLinkedFile, which gives up at once when this flag is set. Without the
  // packet the flag keeps its earlier state.
  IDPacket *local = InDesignFileMgr::packetOfObject(resource, tag::kLinkNoLocalFile);
  if (objects_.hasPacketData(local)) {
    if (local->data->readUInt16() != 0) {
      record.flags |= kIDLinkNoLocalFile;
    } else {
      record.flags &= ~kIDLinkNoLocalFile;
    }
  }
  locateLinkedFile(link, file);
  setLinkFileType(link);
}

// The stored-state text of a cloud-library link: ";" length ";" name, then
// length ";" detail. Lengths past the text or the buffer are cut to what is
// there.
void IDLinkReader::readAssetNames(const VKString *text, VKFileRec *file) {
  // Traced with ";4;Lib12;ab": the length 4 takes "Lib1", the following "2" is the next length,
  // and it takes "ab". Digits inside a name do no harm, since the name is cut by its length and
  // not at a separator.
  const std::string stamp(text->cString(), static_cast<size_t>(text->length()));
  const auto run = [&](size_t *at, size_t length) {
    // Bounded by what is left of the stamp, so the position can reach its end but not pass it.
    length = std::min({length, stamp.size() - std::min(*at, stamp.size()), kLinkTextBuffer - 1});
    std::string piece = stamp.substr(std::min(*at, stamp.size()), length);
    *at += length;
    return piece;
  };
  const auto lengthText = [&](size_t *at) {
    const size_t end = stamp.find(';', *at);
    const size_t stop = end == std::string::npos ? stamp.size() : end;
    std::string digits = stamp.substr(*at, std::min(stop - *at, kLinkTextBuffer - 1));
    *at = end == std::string::npos ? stamp.size() : end + 1;
    size_t value = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') break;
      // Capped at each digit, so a long row of digits cannot overflow.
      value = std::min<size_t>(value * 10 + static_cast<size_t>(c - '0'), kLinkTextBuffer);
    }
    return value;
  };
  for (size_t at = 0; at < stamp.size(); ++at) {
    if (stamp[at] != ';') continue;
    size_t position = at + 1;
    // The inner call runs first and moves position past the length and its ";", so run cuts from
    // the start of the name.
    const std::string name = run(&position, lengthText(&position));
    const std::string detail = run(&position, lengthText(&position));
    if (!name.empty() && !VKHasText(file->names[1]))
      file->names[1] = VKRef<VKString>::adopt(new VKString(name.c_str()));
    if (!detail.empty() && !VKHasText(file->names[2])) {
      file->names[2] = VKRef<VKString>::adopt(new VKString(detail.c_str()));
    }
    // If one of the two is still missing, the scan tries again from the next ";". Names that were
    // set before are not replaced.
    if (VKHasText(file->names[1]) && VKHasText(file->names[2])) return;
  }
}

}  // namespace vkReader
