// Action descriptors (the typed key-value trees of smart-object, type and
// generative layers), the global layer information with its linked-file
// entries, and the search for a generative-fill prompt.

#include <strings.h>
#include <algorithm>
#include <cstring>

#include "engine/images/PhotoshopText.h"
#include "engine/readers/photoshop/PhotoshopReader.h"

namespace vkReader {

namespace {

// Descriptors nested deeper than this are not walked: each level is one more
// call, so a hostile file could otherwise run the reader out of stack.
constexpr int kDeepestDescriptor = 32;
constexpr int64_t kLongestKey = 1024;
constexpr uint32_t kNameKey = 0x4E6D2020;  // "Nm  "

struct ItemKey {
  uint32_t code = 0;
  std::string text;
};

bool hasPrefixIgnoringCase(const VKUniStr1024 &text, const char *prefix) {
  return VKUniStrHasPrefix(&text, prefix, true);
}

}  // namespace

namespace {

// The walk's state: the descriptor's class id text and the last boolean.
struct DescriptorWalk {
  std::string classID;
  uint8_t lastBool = 0;
};

// A class id or item key: a text when its length is not 0, else a
// four-character code.
ItemKey readKey(PhotoshopFileMgr *file) {
  ItemKey key;
  const int64_t length = file->readUInt32();
  if (length == 0) {
    key.code = file->readUInt32();
    return key;
  }
  const int64_t kept = std::min({length, kLongestKey, file->remaining()});
  std::string text(static_cast<size_t>(kept), '\0');
  int64_t count = 0;
  file->stream()->read(text.data(), kept, &count);
  text.resize(static_cast<size_t>(count));
  key.text = std::move(text);
  if (length > kept) file->skip(length - kept);
  return key;
}

void skipUnicodeString(PhotoshopFileMgr *file) {
  const int64_t units = file->readUInt32();
  file->skip(2 * units);
}

// A reference ("obj "): a count, then items each of a form code and the
// form's fields. Nothing in it is kept; the walk goes on after it.
void skipReference(PhotoshopFileMgr *file, int64_t end) {
  const uint32_t count = file->readUInt32();
  for (uint32_t index = 0; index < count; ++index) {
    if (file->atEnd() || file->position() >= end) return;
    switch (file->readUInt32()) {
      case PhotoshopKey("prop"):  // class name, class id, property key
        skipUnicodeString(file);
        readKey(file);
        readKey(file);
        break;
      case PhotoshopKey("Clss"):  // class name, class id
        skipUnicodeString(file);
        readKey(file);
        break;
      case PhotoshopKey("Enmr"):  // class name, class id, type id, value
        skipUnicodeString(file);
        readKey(file);
        readKey(file);
        readKey(file);
        break;
      case PhotoshopKey("rele"):  // class name, class id, offset
        skipUnicodeString(file);
        readKey(file);
        file->skip(4);
        break;
      case PhotoshopKey("Idnt"):
      case PhotoshopKey("indx"):
        file->skip(4);
        break;
      case PhotoshopKey("name"):  // class name, class id, name
        skipUnicodeString(file);
        readKey(file);
        skipUnicodeString(file);
        break;
      default:
        return;  // no form the format has: the bytes are out of step
    }
  }
}

}  // namespace

int32_t PhotoshopReader::parseDescriptor(PhotoshopLayerRec *layer, int64_t length) {
  return parseDescriptorAt(layer, length, 0);
}

int32_t PhotoshopReader::readTransformList(PhotoshopLayerRec *layer, int64_t length,
                                           uint32_t keyCode, const std::string &keyText) {
  return readTransformListAt(layer, length, keyCode, keyText, 0);
}

// Items are read by the format's own layout: each item is its key, its type
// code and its value, and the loop reads every item's key itself. An
// enumeration ("enum") is two keys, its type id and its value; a class
// ("type", "GlbC") is a Unicode name and a class id; a global object
// ("GlbO") is a descriptor, as "Objc" is; a reference ("obj ") is a list of
// forms, not a descriptor; an empty string is its count alone. Reading an
// enumeration as three fields, the third being the next item's key, would
// lose that item's key: a page number after an enumeration would be dropped,
// or a value after a run of enumerations stored under the first one's key.
// Reading nothing for a class or a global object, a reference as a
// descriptor, or a further field after an empty string would take the next
// key out of the wrong bytes.
int32_t PhotoshopReader::parseDescriptorAt(PhotoshopLayerRec *layer, int64_t length, int depth) {
  if (layer == nullptr || fileMgr_ == nullptr || depth > kDeepestDescriptor) return 0;
  PhotoshopFileMgr *file = fileMgr_;
  int64_t end = file->position() + std::clamp<int64_t>(length, 0, file->remaining());
  // Class name (not kept), class id, item count.
  VKUniStr1024 scratch{};
  readUnicodeString(&scratch);
  DescriptorWalk walk;
  walk.classID = readKey(file).text;
  const uint32_t count = file->readUInt32();
  for (uint32_t handled = 0; handled < count; ++handled) {
    if (file->position() >= end - 4 || file->atEnd()) break;
    const ItemKey key = readKey(file);
    const uint32_t type = file->readUInt32();
    const auto remaining = [&] { return end - file->position(); };
    switch (type) {
      case PhotoshopKey("Objc"):
      case PhotoshopKey("obj "):
      case PhotoshopKey("GlbO"):
        if (key.text == "generativeDocInfo") layer->generativeDocInfo = 1;
        if (type == PhotoshopKey("obj ")) {
          skipReference(file, end);
        } else {
          parseDescriptorAt(layer, remaining(), depth + 1);
        }
        break;
      case PhotoshopKey("ObAr"):
        file->skip(4);
        parseDescriptorAt(layer, remaining(), depth + 1);
        break;
      case PhotoshopKey("VlLs"):
        readTransformListAt(layer, remaining(), key.code, key.text, depth + 1);
        break;
      case PhotoshopKey("doub"): {
        const double value = file->readDouble();
        switch (key.code) {
          case PhotoshopKey("Top "):
            layer->Top = value;
            break;
          case PhotoshopKey("Left"):
            layer->Left = value;
            break;
          case PhotoshopKey("Btom"):
            layer->Btom = value;
            break;
          case PhotoshopKey("Rght"):
            layer->Rght = value;
            break;
          case PhotoshopKey("Wdth"):
            layer->Wdth = value;
            break;
          case PhotoshopKey("Hght"):
            layer->Hght = value;
            break;
          default:
            break;
        }
        break;
      }
      case PhotoshopKey("UntF"): {
        const uint32_t unit = file->readUInt32();
        const double value = file->readDouble();
        if (unit == PhotoshopKey("#Rsl")) layer->textResolution = value;
        break;
      }
      case PhotoshopKey("UnFl"): {
        file->skip(4);
        const int64_t values = file->readUInt32();
        file->skip(8 * std::min(values, std::max<int64_t>(remaining(), 0) / 8));
        break;
      }
      case PhotoshopKey("long"): {
        const int32_t value = file->readInt32();
        if (key.code == PhotoshopKey("PgNm")) layer->pageNumber = value;
        if (key.text == "totalPages") layer->totalPages = value;
        if (key.text == "isUsingGenTech" && value != 0) layer->isUsingGenTech = 1;
        if (walk.classID == "generativeDocInfo" && key.code == PhotoshopKey("Vrsn")) {
          layer->generativeVersion = value;
        }
        break;
      }
      case PhotoshopKey("bool"):
        walk.lastBool = file->readByte();
        break;
      case PhotoshopKey("comp"):
        file->skip(8);
        break;
      case PhotoshopKey("TEXT"): {
        if (key.code == PhotoshopKey("Txt ")) {
          const int64_t units = file->readUInt32();
          const int64_t kept = std::min(units, std::max<int64_t>(remaining(), 0) / 2);
          auto text = std::make_unique<std::u16string>();
          for (int64_t index = 0; index < kept; ++index) {
            const auto unit = static_cast<char16_t>(file->readUInt16());
            if (unit != 0) text->push_back(unit);
          }
          layer->text = std::move(text);
          break;
        }
        // A string of no units is its count alone; the next item follows.
        VKUniStr1024 value{};
        readUnicodeString(&value);
        PhotoshopLinkedFileRec &linked = layer->linkedFile;
        if (key.code == PhotoshopKey("Idnt")) layer->placedID = PhotoshopUTF8(value);
        if (key.text == "placed") layer->placedValue = PhotoshopUTF8(value);
        if (key.code == kNameKey) VKUniStrCopy(&linked.fileName, &value);
        if (key.text == "fullPath") {
          if (hasPrefixIgnoringCase(value, "file:////")) {
            VKUniStrSetCString(&linked.fullPath, "file:/");
            VKUniStr1024 rest{};
            VKUniStrSetChars(&rest, value.units + 9, value.count - 9);
            VKUniStrAppend(&linked.fullPath, &rest);
          } else {
            VKUniStrCopy(&linked.fullPath, &value);
          }
        }
        if (key.text == "originalPath") {
          if (hasPrefixIgnoringCase(value, "/Volumes/")) {
            VKUniStrSetCString(&linked.originalPath, "file:");
            VKUniStrAppend(&linked.originalPath, &value);
          } else {
            VKUniStrCopy(&linked.originalPath, &value);
          }
        }
        if (key.text == "relPath") VKUniStrCopy(&linked.relPath, &value);
        if (key.text == "generationalGuid" && walk.lastBool != 0) layer->generationalGuid = 1;
        break;
      }
      case PhotoshopKey("tdta"): {
        const int64_t size = file->readUInt32();
        const int64_t kept = std::min(size, std::max<int64_t>(remaining(), 0));
        if (VKData *data = file->stream()->readData(kept)) {
          layer->engineData = VKRef<VKData>::adopt(data);
        } else {
          file->skip(kept);
        }
        break;
      }
      case PhotoshopKey("alis"): {
        const int64_t size = file->readUInt32();
        file->skip(std::min(size, std::max<int64_t>(remaining(), 0)));
        break;
      }
      case PhotoshopKey("enum"):
        // The enumeration's type and its value.
        readKey(file);
        readKey(file);
        break;
      case PhotoshopKey("type"):
      case PhotoshopKey("GlbC"):
        readUnicodeString(&scratch);
        readKey(file);
        break;
      case PhotoshopKey("#Ang"):
      case PhotoshopKey("#Nne"):
      case PhotoshopKey("#Prc"):
      case PhotoshopKey("#Pxl"):
      case PhotoshopKey("#Rlt"):
      case PhotoshopKey("#Rsl"):
        file->skip(8);
        break;
      case 0:
        // No item has type 0 (it is the zero padding after a descriptor, or
        // bytes out of step): the walk ends rather than read keys from it.
        end = file->position();
        break;
      default:
        break;
    }
  }
  return 0;
}

// A list's items are a type code and a value each, without keys. The values
// of the other common types are read past as well as the doubles and
// descriptors that store, so a list that mixes types stays in step.
int32_t PhotoshopReader::readTransformListAt(PhotoshopLayerRec *layer, int64_t length,
                                             uint32_t keyCode, const std::string &keyText,
                                             int depth) {
  if (layer == nullptr || fileMgr_ == nullptr || depth > kDeepestDescriptor) return 0;
  PhotoshopFileMgr *file = fileMgr_;
  const int64_t end = file->position() + std::clamp<int64_t>(length, 0, file->remaining());
  const uint32_t count = file->readUInt32();
  for (uint32_t index = 0; index < count; ++index) {
    if (file->atEnd() || file->position() >= end) break;
    const uint32_t type = file->readUInt32();
    if (type == PhotoshopKey("doub")) {
      const double value = file->readDouble();
      if (index < 8 && keyCode == PhotoshopKey("Trnf")) layer->transform[index] = value;
      if (index < 8 && keyText == "nonAffineTransform") layer->nonAffineTransform[index] = value;
    } else if (type == PhotoshopKey("Objc") || type == PhotoshopKey("GlbO")) {
      parseDescriptorAt(layer, end - file->position(), depth + 1);
    } else if (type == PhotoshopKey("obj ")) {
      skipReference(file, end);
    } else if (type == PhotoshopKey("long")) {
      file->skip(4);
    } else if (type == PhotoshopKey("comp")) {
      file->skip(8);
    } else if (type == PhotoshopKey("type") || type == PhotoshopKey("GlbC")) {
      VKUniStr1024 scratch{};
      readUnicodeString(&scratch);
      readKey(file);
    } else if (type == PhotoshopKey("UntF")) {
      file->skip(12);
    } else if (type == PhotoshopKey("bool")) {
      file->skip(1);
    } else if (type == PhotoshopKey("enum")) {
      readKey(file);
      readKey(file);
    } else if (type == PhotoshopKey("TEXT")) {
      VKUniStr1024 scratch{};
      readUnicodeString(&scratch);
    } else if (type == PhotoshopKey("VlLs")) {
      readTransformListAt(layer, end - file->position(), 0, std::string(), depth + 1);
    }
  }
  return 0;
}

int32_t PhotoshopReader::readGlobalLayerInfo() {
  if (fileMgr_ == nullptr) return 0;
  PhotoshopFileMgr *file = fileMgr_;
  const int64_t regionEnd = std::min(info_.offsets.imageData, file->streamLength()) - 4;
  constexpr uint32_t kResource = PhotoshopKey("8BIM");
  constexpr uint32_t kLarge = PhotoshopKey("8B64");
  // Resynchronise on the next block signature, a byte at a time.
  while (true) {
    // A signature must fit whole before the region's end.
    if (file->position() + 4 > std::min(regionEnd, file->streamLength())) return 0;
    const uint32_t value = file->readUInt32();
    if (value == kResource || value == kLarge) {
      file->skip(-4);
      break;
    }
    file->skip(-3);
  }
  while (!file->atEnd() && file->position() < regionEnd) {
    const uint32_t signature = file->readUInt32();
    if (signature != kResource && signature != kLarge) return 0;
    const uint32_t key = file->readUInt32();
    static const uint32_t kWide[] = {
        PhotoshopKey("lnk2"), PhotoshopKey("lnk3"), PhotoshopKey("lnkD"), PhotoshopKey("lnkE"),
        PhotoshopKey("FMsk"), PhotoshopKey("Lr16"), PhotoshopKey("Lr32"), PhotoshopKey("Layr"),
        PhotoshopKey("Mt16"), PhotoshopKey("Mt32"), PhotoshopKey("Mtrn"), PhotoshopKey("Alph"),
        PhotoshopKey("FEid"), PhotoshopKey("FXid"), PhotoshopKey("LMsk"), PhotoshopKey("PxSD"),
        PhotoshopKey("cinf"), PhotoshopKey("lnkd"), PhotoshopKey("lnke"), PhotoshopKey("lyvr"),
        PhotoshopKey("tySh")};
    const bool wide =
        isLarge() && std::find(std::begin(kWide), std::end(kWide), key) != std::end(kWide);
    const int64_t length = std::clamp<int64_t>(file->readLength(wide), 0, file->remaining());
    const int64_t blockEnd = file->position() + length;
    if ((key == PhotoshopKey("lnk2") || key == PhotoshopKey("lnkE")) && length != 0) {
      readLinkedFileEntries(blockEnd);
    }
    file->seek(blockEnd);
  }
  return 0;
}

void PhotoshopReader::readLinkedFileEntries(int64_t blockEnd) {
  PhotoshopFileMgr *file = fileMgr_;
  constexpr uint32_t kEmbedded = PhotoshopKey("liFD");
  constexpr uint32_t kExternal = PhotoshopKey("liFE");
  constexpr uint32_t kAlias = PhotoshopKey("liFA");
  int64_t previousStart = -1;
  while (!file->atEnd() && file->position() < blockEnd) {
    const int64_t entryStart = file->position();
    // An entry that starts no further on than the one before would be read
    // again for ever.
    if (entryStart <= previousStart) return;
    previousStart = entryStart;
    PhotoshopLinkedFileRec entry;
    file->readInt64();  // the entry length
    entry.kind = file->readUInt32();
    // A large entry's head: a 32-bit value, its length again, a 64-bit
    // version and then the entry's own kind.
    if (entry.kind == PhotoshopKey("8B64")) {
      entry.is8B64 = 1;
      entry.largeValue = file->readUInt32();
      file->readInt64();
      file->readInt64();  // the head's version, replaced by the entry's own below
      entry.kind = file->readUInt32();
    }
    // Every entry then carries its 32-bit version, which replaces the one a
    // large entry's head gave.
    entry.version = file->readUInt32();
    entry.uniqueID = readPascalString();
    readUnicodeString(&entry.fileName);
    entry.fileType = file->readUInt32();
    if (entry.fileType == PhotoshopKey("png ")) entry.fileType = PhotoshopKey("PNGf");
    entry.creator = file->readUInt32();
    entry.dataLength = std::max<int64_t>(file->readInt64(), 0);
    entry.openDescriptorFlag = file->readByte();
    // Large entries always carry their descriptor.
    if (entry.is8B64 != 0) entry.openDescriptorFlag = 1;

    PhotoshopLayerRec *layer = findLayerByUniqueID(entry.uniqueID);
    PhotoshopLinkedFileRec scratch;
    PhotoshopLinkedFileRec &target = layer != nullptr ? layer->linkedFile : scratch;
    // The entry's head replaces the layer's values field by field; the name
    // and paths the layer's own placed-layer descriptor gave stay until the
    // entry's descriptor gives others, since an entry without one carries
    // none and a whole copy of the cleared entry would lose them.
    target.is8B64 = entry.is8B64;
    target.largeValue = entry.largeValue;
    target.kind = entry.kind;
    target.version = entry.version;
    target.uniqueID = entry.uniqueID;
    target.fileName = entry.fileName;
    target.fileType = entry.fileType;
    target.creator = entry.creator;
    target.dataLength = entry.dataLength;
    target.openDescriptorFlag = entry.openDescriptorFlag;

    if (file->position() >= blockEnd) return;
    bool firstPass = true;
    while (true) {
      if (file->atEnd()) return;
      target.descriptorVersion = file->readUInt32();
      if (target.descriptorVersion == 16) {
        parseDescriptor(layer, blockEnd - file->position() - target.dataLength);
      } else {
        file->skip(-4);
      }
      if (target.kind == kExternal && blockEnd - file->position() > 0 && firstPass) {
        firstPass = false;
        if (target.fullPath.count == 0) continue;
      }
      break;
    }
    if (target.kind == kEmbedded && blockEnd - file->position() > 0) {
      target.dataPosition = file->position();
      if (layer != nullptr && (layer->generativeDocInfo != 0 || layer->generativeVersion != 0)) {
        target.fileType = PhotoshopKey("8BPS");
        if (auto prompt = readGenerativePrompt(target.dataLength))
          layer->generativePrompt = std::move(prompt);
      }
      file->seek(target.dataPosition + target.dataLength);
    } else if (target.kind == kExternal && blockEnd - file->position() > 0) {
      if (target.version > 3) {
        target.year = file->readInt32();
        target.month = file->readByte();
        target.day = file->readByte();
        target.hour = file->readByte();
        target.minute = file->readByte();
        target.seconds = file->readDouble();
      }
      target.fileSize = file->readInt64();
    } else if (target.kind == kAlias && blockEnd - file->position() > 0) {
      file->skip(8);
    }
    if (blockEnd - file->position() <= 0 || target.version < 5) return;
    readUnicodeString(&target.childDocumentID);
    if (target.version >= 6) target.assetModTime = file->readDouble();
    if (target.version >= 7) target.assetLocked = file->readByte();
    if (blockEnd - file->position() < 14 ||
        (target.kind != kExternal && target.kind != kEmbedded)) {
      return;
    }
    // The next entry: its kind marker, 12 bytes after its start.
    file->skip(8);
    bool found = false;
    const int64_t scanEnd = std::min(blockEnd, file->streamLength());
    while (file->position() + 4 <= scanEnd) {
      const uint32_t value = file->readUInt32();
      if (value == kAlias || value == kEmbedded || value == kExternal) {
        file->skip(-12);
        found = true;
        break;
      }
      file->skip(-3);
    }
    if (!found) return;
  }
}

std::unique_ptr<std::u16string> PhotoshopReader::readGenerativePrompt(int64_t length) {
  if (fileMgr_ == nullptr) return nullptr;
  PhotoshopFileMgr *file = fileMgr_;
  file->skip(768);
  const uint8_t *bytes = file->stream()->currentBytes();
  if (bytes == nullptr || file->atEnd()) return nullptr;
  const int64_t available = file->remaining();
  const int64_t limit = std::min(length, available);
  const int64_t start = file->position();
  bool extension = false;
  static const char kExtension[] = "8BIMextn";
  static const char kPrompt[] = "promptTEXT";
  for (int64_t offset = 0; offset < limit;) {
    const auto matches = [&](const char *word, int64_t size) {
      return size <= available - offset &&
             strncasecmp(reinterpret_cast<const char *>(bytes + offset), word,
                         static_cast<size_t>(size)) == 0;
    };
    if (matches(kExtension, 8)) {
      extension = true;
      offset += 9;
      continue;
    }
    if (extension && matches(kPrompt, 10)) {
      file->seek(start + offset + 10);
      VKUniStr1024 text{};
      readUnicodeString(&text);
      if (text.count > 0) return std::make_unique<std::u16string>(text.units, text.count);
    }
    ++offset;
  }
  return nullptr;
}

}  // namespace vkReader
