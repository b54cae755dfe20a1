/*
 * Decides whether a stream is a QuarkXPress file and which version it has, from its first 16
 * bytes. Raw bytes are first normalised into VKQuarkHeaderFields, and the validity and version
 * functions then work on those fields alone. The low bytes of the two version words, the letters,
 * drive most decisions, together with the file kind. When the header is not accepted, recognition
 * tries a second signature further into the file before giving up.
 */
#include "engine/readers/quark/VKQuarkHeader.h"

#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/io/VKInputStream.h"

namespace {

// Book files count here but not in VKQuarkIsDocumentKind, so normalising keeps their kind although
// later tests do not accept it as a document.
bool isKeptKind(uint16_t kind) {
  return VKQuarkIsDocumentKind(kind) || kind == kVKQuarkKindLB || kind == kVKQuarkKindBK;
}

bool hasFlagHighByte(uint16_t word) {
  const int high = word >> 8;
  return high == 0x80 || high == 0x90;
}

}  // namespace

bool VKQuarkIsNewestVersionWord(uint16_t word) {
  return word == 0xFFFF || word == 0xFFFC || word == 0xFFFE;
}

bool VKQuarkHasNewestVersionWords(const VKQuarkHeaderFields &fields) {
  return VKQuarkIsNewestVersionWord(fields.w1) && VKQuarkIsNewestVersionWord(fields.w2);
}

bool VKQuarkIsDocumentKind(uint16_t kind) {
  return kind == kVKQuarkKindXP || kind == kVKQuarkKindXT || kind == kVKQuarkKindDC ||
         kind == kVKQuarkKindTP || kind == kVKQuarkKindWD || kind == kVKQuarkKindWT;
}

int32_t VKQuarkNormalizeHeader(const uint8_t *bytes, VKQuarkHeaderFields *fields) {
  int32_t changed = 0;
  *fields = VKQuarkHeaderFields();

  uint16_t mark = VKLoadBE16(bytes + 2);
  if (mark != kVKQuarkBigEndian && mark != kVKQuarkLittleEndian) {
    changed = 1;
    // In little-endian storage bytes 9 and 11 are the high bytes of the version words, so a 0x20
    // there, as in 0x204F stored as 4F 20, points to little-endian.
    mark = (bytes[9] == 0x20 || bytes[11] == 0x20) ? kVKQuarkLittleEndian : kVKQuarkBigEndian;
  }
  fields->byteOrder = mark;

  // Clearing the top bit lets 0xD8505233 match as 0x58505233.
  const uint32_t marker = VKLoadBE32(bytes + 4) & 0x7FFFFFFF;
  if (marker == kVKQuarkMarkerXPR3 || marker == kVKQuarkMarkerXPRa || marker == 0x585052B3 ||
      marker == 0x585052E1) {
    fields->marker = marker;
  } else {
    changed = 1;
    fields->markerRepaired = true;
  }

  // Words as stored little-endian; big-endian files swap them into host order.
  uint16_t w1 = VKLoadLE16(bytes + 8);
  uint16_t w2 = VKLoadLE16(bytes + 10);
  if (mark == kVKQuarkBigEndian) {
    w1 = VKReverseBytes16(w1);
    w2 = VKReverseBytes16(w2);
  }
  if (!(VKQuarkIsNewestVersionWord(w1) && VKQuarkIsNewestVersionWord(w2))) {
    const uint8_t a = static_cast<uint8_t>(w1 & 0xFF);
    // An earlier repair makes the version words suspect too, so they are rebuilt even when the
    // first letter is in range.
    if (changed != 0 || a < 56 || a > 84) {
      if ((w1 >> 8) == 0xFF || (w2 >> 8) == 0xFF) {
        w1 = w2 = 0x003F;
      } else {
        const uint8_t b = static_cast<uint8_t>(w2 & 0xFF);
        // Takes the first nonzero letter, or 84 if both are zero, and gives it to both words:
        // 0x2000 and 0x204F both become 0x204F.
        const uint8_t c = a != 0 ? a : (b != 0 ? b : 84);
        w1 = w2 = static_cast<uint16_t>(0x2000 + c);
      }
    }
  }
  fields->w1 = w1;
  fields->w2 = w2;

  const uint16_t kind = VKLoadBE16(bytes + 12);
  // Read after the version repair on purpose, since the kind test depends on the final letter. An
  // unlisted nonzero kind survives only with a letter up to 64 or a second word whose high byte is
  // zero.
  const uint8_t a = fields->letterA();
  if (isKeptKind(kind) || (kind != 0 && (a <= 64 || (w2 >> 8) == 0))) {
    fields->kind = kind;
  } else {
    changed = 1;
    fields->kindRepaired = true;
  }
  return changed;
}

int32_t VKQuarkHeaderIsValid(const VKQuarkHeaderFields &fields) {
  if (fields.byteOrder != kVKQuarkBigEndian && fields.byteOrder != kVKQuarkLittleEndian) return 0;
  // A marker the normalisation had to write is no QuarkXPress marker: taken
  // as repaired, the header of any file (sixteen zero bytes among them)
  // would pass as a project of the newest version.
  if (fields.markerRepaired) return 0;
  switch (fields.marker) {
    case 0x58505233:
    case 0x58505261:
    case 0xD8505233:
    case 0x585052B3:
    case 0xD8505261:
    case 0x585052E1:
      break;
    default:
      return 0;
  }
  const uint8_t a = fields.letterA();
  const uint8_t b = fields.letterB();
  // These letters, and the combinations tested below, are accepted without looking at the file
  // kind.
  auto early = [](uint8_t letter) {
    return letter == 56 || letter == 57 || letter == 58 || letter == 61;
  };
  if (early(a) || early(b) || a == 62 || b == 63 || (a == 60 && b == 60)) return 1;
  // Has to come before the limit of 84, because the low bytes of these words, such as 0xFF, would
  // fail it.
  if ((VKQuarkIsNewestVersionWord(fields.w1) || (fields.w1 & 0xFF) == 0xFF) &&
      VKQuarkIsNewestVersionWord(fields.w2)) {
    return 1;
  }
  if (a > 84 || b > 84) return 0;
  if (VKQuarkIsDocumentKind(fields.kind)) return 1;
  return fields.kind == kVKQuarkKindLB ? 1 : 0;
}

// Equal letters use the table; of the unequal pairs that reach it, only a mix of 71 and 72 has its
// own code and the rest give 5120. Codes are major * 256 + minor, so 2592 is 10 * 256 + 32.
int32_t VKQuarkVersionForLetters(uint8_t a, uint8_t b) {
  if (a >= 84 && b >= 84) return 5120;
  if (a < 66 && b < 66) return 1024;
  if (a == b) {
    switch (a) {
      case 83:
        return 4864;
      case 82:
        return 4608;
      case 81:
        return 4352;
      case 80:
        return 4096;
      case 79:
        return 3840;
      case 78:
        return 3584;
      case 77:
        return 3328;
      case 76:
        return 3072;
      case 75:
        return 2816;
      case 74:
        return 2592;
      case 73:
        return 2576;
      case 72:
      case 71:
        return 2320;
      case 70:
        return 2304;
      case 69:
        return 2048;
      case 68:
        return 1792;
      case 67:
        return 1536;
      case 66:
        return 1280;
      default:
        break;
    }
  }
  if ((a == 71 || a == 72) && (b == 71 || b == 72)) return 2320;
  return 5120;
}

int32_t VKQuarkVersionFromHeader(const VKQuarkHeaderFields &fields) {
  const uint8_t a = fields.letterA();
  const uint8_t b = fields.letterB();
  int32_t code = 0;
  const bool kindListed = VKQuarkIsDocumentKind(fields.kind) || fields.kind == kVKQuarkKindLB;
  // A listed kind sends even letters below 64 to the table, where such a pair yields 1024 instead
  // of one of the codes below.
  if ((a >= 64 && a <= 83) || (b >= 64 && b <= 83) || kindListed) {
    code = VKQuarkVersionForLetters(a, b);
  } else if (a < 64 && b < 64) {
    // Here the first letter alone decides; the second was only checked to be below 64.
    if (a <= 58) {
      code = 784;
    } else if (a == 59 || a == 60) {
      code = 800;
    } else if (a == 61 || a == 62) {
      code = 784;
    } else {
      code = 816;
    }
  } else {
    code = 5120;
  }
  // A high byte of 0x80 or 0x90 in either word overrides any code found above, and the resulting 0
  // makes recognition return -1.
  if (hasFlagHighByte(fields.w1) || hasFlagHighByte(fields.w2)) return 0;
  return code;
}

int32_t VKRecognizeQuarkXPress(VKInputStream *stream, int32_t requestedVersion) {
  if (stream == nullptr) return -1;
  uint8_t bytes[16] = {};
  int64_t count = 0;
  if (stream->seek(0) != 0 || stream->read(bytes, 16, &count) != 0 || count < 16) return -1;
  VKQuarkHeaderFields fields;
  VKQuarkNormalizeHeader(bytes, &fields);
  bool valid = VKQuarkHeaderIsValid(fields) != 0;
  if (!valid) {
    uint8_t mark[6] = {};
    // The second signature is a byte-order mark at offset 2048 followed directly by a four-byte
    // tag, so the second read continues without a seek. The version still comes from the header
    // fields read at offset 0.
    if (stream->seek(2048) == 0 && stream->read(mark, 2, &count) == 0 && count == 2) {
      const uint16_t order = VKLoadBE16(mark);
      if ((order == kVKQuarkBigEndian || order == kVKQuarkLittleEndian) &&
          stream->read(mark + 2, 4, &count) == 0 && count == 4) {
        const uint32_t directoryMark = VKLoadBE32(mark + 2);
        valid = directoryMark == 0x4D4C5453 || directoryMark == 0x53544C4D;  // "MLTS", "STLM"
      }
    }
  }
  if (!valid) return -1;
  // Dropping the minor part turns 2592 and 2576 both into 2560, so requestedVersion must be given
  // in this form to match.
  const int32_t code = VKQuarkVersionFromHeader(fields) & ~0xFF;
  if (code >= 768 && code <= 5120 && (requestedVersion == 0 || code == requestedVersion))
    return code;
  return -1;
}
