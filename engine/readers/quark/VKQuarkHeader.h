#pragma once

// The first 16 bytes of a QuarkXPress file: byte-order mark, format marker,
// the two version words and the file kind. Recognition and the file manager
// both read them through these functions.
//
// A field that had to be repaired is kept as a typed value with its repaired
// flag set; a repaired marker or kind matches none of the tests below.

#include <cstdint>

class VKInputStream;

constexpr uint16_t kVKQuarkLittleEndian = 0x4949;  // "II"
constexpr uint16_t kVKQuarkBigEndian = 0x4D4D;     // "MM"

constexpr uint32_t kVKQuarkMarkerXPR3 = 0x58505233;
constexpr uint32_t kVKQuarkMarkerXPRa = 0x58505261;

// File kinds, the two letters as a big-endian number.
constexpr uint16_t kVKQuarkKindXP = 0x5850;
constexpr uint16_t kVKQuarkKindXT = 0x5854;
constexpr uint16_t kVKQuarkKindDC = 0x4443;
constexpr uint16_t kVKQuarkKindTP = 0x5450;
constexpr uint16_t kVKQuarkKindWD = 0x5744;
constexpr uint16_t kVKQuarkKindWT = 0x5754;
constexpr uint16_t kVKQuarkKindLB = 0x4C42;
constexpr uint16_t kVKQuarkKindBK = 0x424B;

struct VKQuarkHeaderFields {
  uint16_t byteOrder = 0;  // kVKQuarkLittleEndian or kVKQuarkBigEndian after normalising
  uint32_t marker = 0;     // big-endian value, top bit cleared; 0 when repaired
  bool markerRepaired = false;
  uint16_t w1 = 0;  // version words in host order
  uint16_t w2 = 0;
  uint16_t kind = 0;  // 0 when repaired
  bool kindRepaired = false;

  uint8_t letterA() const { return static_cast<uint8_t>(w1 & 0xFF); }
  uint8_t letterB() const { return static_cast<uint8_t>(w2 & 0xFF); }
};

// True for 0xFFFF, 0xFFFC and 0xFFFE, the version words of the newest formats.
bool VKQuarkIsNewestVersionWord(uint16_t word);
// Both version words are newest-format marks.
bool VKQuarkHasNewestVersionWords(const VKQuarkHeaderFields &fields);
// "XP", "DC", "TP", "XT", "WD", "WT".
bool VKQuarkIsDocumentKind(uint16_t kind);

// Decodes the 16 bytes into fields, repairing what it must; 1 when something
// was repaired, else 0.
int32_t VKQuarkNormalizeHeader(const uint8_t *bytes, VKQuarkHeaderFields *fields);
int32_t VKQuarkHeaderIsValid(const VKQuarkHeaderFields &fields);
// The version code (major x 256 + minor) the header stands for, or 0.
int32_t VKQuarkVersionFromHeader(const VKQuarkHeaderFields &fields);
// The code of a version-letter pair by the table of newer headers (67 .. 84).
int32_t VKQuarkVersionForLetters(uint8_t a, uint8_t b);

// The version code with its low 8 bits cleared (768 .. 5120), or -1 when the
// stream is not a readable QuarkXPress file or requestedVersion is not 0 and
// differs. Leaves the stream where it last read.
int32_t VKRecognizeQuarkXPress(VKInputStream *stream, int32_t requestedVersion);
