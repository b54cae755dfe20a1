#pragma once

// Justification, hyphenation and composition settings: justification and
// hyphenation sets, Japanese composition tables (MojikumiTable,
// KinsokuTable), hyphenation exceptions and the composition rules the
// QuarkXPress reader keeps.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

// A set's values: its number, its flag word, then five 32-bit values
// (smallest word, capitalised words, minimum before, minimum after, hyphens
// in a row); its doubles: the hyphenation zone, minimum, optimum and maximum
// word spacing, the same of letter spacing, and further values.
struct VKHandJRec {
  VKRef<VKString> name;
  int32_t values[7] = {};
  double spacing[9] = {};
};

class VKHandJ : public VKModelObject<VKHandJRec> {
 protected:
  ~VKHandJ() override = default;
};

// One entry of a mojikumi table's override list: the spacing (aki) between
// a target character class and the class beside it.
struct VKMojikumiOverride {
  int32_t targetClass = 0;
  int32_t sideClass = 0;
  double minimum = 0;
  double desired = 0;
  double maximum = 0;
  int32_t compressionPriority = 0;
  int32_t akiDoesNotFloat = 0;
  int32_t sideIsAfterTarget = 0;
};

struct VKMojikumiRec {
  int32_t id = 0;          // 1000 and up, in reading order
  int32_t builtInSet = 0;  // n of a Self "kMojikumiDefaultName" n
  int32_t basedOnSet = 0;  // index in the mojikumi set names
  VKRef<VKString> Self;
  VKRef<VKString> Name;
  VKRef<VKString> BasedOnMojikumiSet;
  // VKMojikumiOverride entries of the table's override list, in order; null
  // when the table has none.
  VKRef<VKData> overrides;
};

class VKMojikumi : public VKModelObject<VKMojikumiRec> {
 protected:
  ~VKMojikumi() override = default;
};

struct VKKinsokuRec {
  int32_t id = 0;
  // 0 custom, 1 hard, 2 soft, 3 Korean, 4 simplified, 5 traditional Chinese.
  int32_t kind = 0;
  VKRef<VKString> Self;
  VKRef<VKString> Name;
  VKRef<VKString> CantBeginLineChars;
  VKRef<VKString> CantEndLineChars;
  VKRef<VKString> HangingPunctuationChars;
  VKRef<VKString> CantBeSeparatedChars;
  VKRef<VKObject> readerObject;
};

class VKKinsoku : public VKModelObject<VKKinsokuRec> {
 protected:
  ~VKKinsoku() override = default;
};

struct VKHyphenationExceptionRec {
  int32_t Self = 0;
  VKRef<VKString> Name;
  VKRef<VKString> RemovedExceptions;
  VKRef<VKString> AddedExceptions;
};

class VKHyphenationException : public VKModelObject<VKHyphenationExceptionRec> {
 protected:
  ~VKHyphenationException() override = default;
};

// A rule of a conditional style. No reader makes one: the QuarkXPress
// reader keeps its conditional styles and their rules in reader-side
// records (QuarkConditionalStyle), which only its story conversion reads.
struct VKCSRuleRec {
  int32_t values[4] = {};
  VKRef<VKObject> rule;
};

class VKCSRule : public VKModelObject<VKCSRuleRec> {
 protected:
  ~VKCSRule() override = default;
};

struct VKCSStyleRec {
  int32_t values[4] = {};
  VKRef<VKString> name;
  VKRef<VKObject> members[2];
};

class VKCSStyle : public VKModelObject<VKCSStyleRec> {
 protected:
  ~VKCSStyle() override = default;
};
