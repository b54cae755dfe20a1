#pragma once

// Justification, hyphenation and composition settings: justification and
// hyphenation sets, Japanese composition tables (MojikumiTable,
// KinsokuTable), hyphenation exceptions and the composition rules the
// QuarkXPress reader keeps.

#include <cstdint>

#include "engine/foundation/VKObject.h"
#include "engine/foundation/VKString.h"

struct VKHandJRec {
  VKRef<VKString> name;
  int32_t values[4] = {};
  double spacing[9] = {};
};

class VKHandJ : public VKObject {
 public:
  VKHandJ() = default;

  VKHandJRec record;

 protected:
  ~VKHandJ() override = default;
};

struct VKMojikumiRec {
  VKRef<VKString> Self;
  VKRef<VKString> Name;
  VKRef<VKString> BasedOnMojikumiSet;
};

class VKMojikumi : public VKObject {
 public:
  VKMojikumi() = default;

  VKMojikumiRec record;

 protected:
  ~VKMojikumi() override = default;
};

struct VKKinsokuRec {
  VKRef<VKString> Self;
  VKRef<VKString> Name;
  VKRef<VKString> CantBeginLineChars;
  VKRef<VKString> CantEndLineChars;
  VKRef<VKString> HangingPunctuationChars;
  VKRef<VKString> CantBeSeparatedChars;
  VKRef<VKObject> readerObject;
};

class VKKinsoku : public VKObject {
 public:
  VKKinsoku() = default;

  VKKinsokuRec record;

 protected:
  ~VKKinsoku() override = default;
};

struct VKHyphenationExceptionRec {
  int32_t Self = 0;
  VKRef<VKString> Name;
  VKRef<VKString> RemovedExceptions;
  VKRef<VKString> AddedExceptions;
};

class VKHyphenationException : public VKObject {
 public:
  VKHyphenationException() = default;

  VKHyphenationExceptionRec record;

 protected:
  ~VKHyphenationException() override = default;
};

struct VKCSRuleRec {
  int32_t values[4] = {};
  VKRef<VKObject> rule;
};

class VKCSRule : public VKObject {
 public:
  VKCSRule() = default;

  VKCSRuleRec record;

 protected:
  ~VKCSRule() override = default;
};

struct VKCSStyleRec {
  int32_t values[4] = {};
  VKRef<VKString> name;
  VKRef<VKObject> members[2];
};

class VKCSStyle : public VKObject {
 public:
  VKCSStyle() = default;

  VKCSStyleRec record;

 protected:
  ~VKCSStyle() override = default;
};
