/*
 * Turns a document's version number and release level into two version texts and a version code,
 * all stored on the same record. The whole part of the number picks a group of texts and the
 * release level refines the choice within it. The code is stored before the lookup because it is
 * the lookup's key, and the chosen texts may then replace it.
 */
#include "engine/model/VKInDesignVersion.h"

#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"

namespace {

constexpr int64_t kVersionTextCapacity = 64;
constexpr int64_t kVersionTextGrowStep = 64;
constexpr int32_t kOutputVersionLevel = 100;
constexpr int32_t kVersionStamped = 1;

struct VersionTexts {
  const char *domVersion;
  const char *productVersion;
  int32_t outputVersion;  // 0: keep the version code
};

// The texts for a version code and release level; the conditions of one code
// are tried from the top, and the exact ones compare the double itself.
VersionTexts versionTextsFor(int32_t code, double minor) {
  switch (code) {
    case 768:
    case 1024:
    case 1280:
    case 1536:
      return {"6.0", "6.0(352)", 0};
    case 1792:
      // Only a level of exactly 80 counts here: 81 goes on to the 7.0 texts. The replaced code
      // makes the result equal to that of 1872.
      if (minor == 80) return {"7.5", "7.5(142)", 1872};
      return {"7.0", "7.0(354)", 0};
    case 1872:
      return {"7.5", "7.5(142)", 1872};
    case 2048:
      if (minor >= 16) return {"8.1", "8.1(419)", 0};
      return {"8.0", "8.0(370)", 0};
    case 2304:
      if (minor >= 48) return {"9.0", "9.3(106)", 0};
      // A level of 40 is below 48 and not equal to 32, so it gets the 9.0(244) texts.
      if (minor == 32) return {"9.0", "9.2(103)", 0};
      return {"9.0", "9.0(244)", 0};
    case 2560:
      if (minor >= 32) return {"10.2", "10.2(69)", 0};
      if (minor == 16) return {"10.1", "10.1(61)", 0};
      return {"10.0", "10.0(70)", 0};
    case 2816:
      if (minor >= 64) return {"11.4", "11.4(102)", 0};
      if (minor >= 16) return {"11.3", "11.3(32)", 0};
      return {"11.0", "11.0(72)", 0};
    case 3072:
      if (minor >= 16) return {"12.1", "12.1(56)", 0};
      return {"12.0", "12.0(81)", 0};
    case 3328:
      // Every level from 16 upward gets the same code, 3344.
      if (minor >= 16) return {"13.1", "13.1(75)", 3344};
      return {"13.0", "13.0(207)", 0};
    case 3584:
      return {"14.0", "14.0(433)", 0};
    case 3840:
      if (minor >= 16) return {"15.1", "15.1(301)", 0};
      return {"15.0", "15.0(422)", 0};
    case 4096:
      if (minor >= 48) return {"16.2", "16.4(166)", 0};
      if (minor >= 32) return {"16.2", "16.2(204)", 0};
      if (minor >= 16) return {"16.1", "16.1(20)", 0};
      return {"16.0", "16.0(203)", 0};
    case 4352:
      return {"17.0", "17.4(77)", 0};
    case 4608:
      return {"18.0", "18.5(57)", 0};
    case 4864:
      return {"19.5", "19.5(84)", 0};
    // Codes without a case of their own, such as 5120 or 9999, take these texts and keep their
    // code.
    default:
      return {"20.0", "20.0(95)", 0};
  }
}

VKString *newVersionText() { return new VKString(0, kVersionTextCapacity, kVersionTextGrowStep); }

// The whole part of a version; a value no int32 holds (a damaged file's)
// counts as a new document's version.
int32_t versionCodeOf(double version) {
  // The range test is negated so that NaN, which fails both comparisons, also takes the default;
  // casting NaN or a value too large for int32_t is undefined behaviour.
  if (!(version > -2147483648.0 && version < 2147483648.0)) {
    return static_cast<int32_t>(kVKDefaultInDesignVersion);
  }
  // The cast drops the fraction: 1792.9 becomes 1792 and finds its case.
  return static_cast<int32_t>(version);
}

}  // namespace

void VKSetInDesignVersionStrings(VKDocumentDataRec *rec) {
  // The default is written back to the record, so the input field changes too.
  if (rec->inDesignVersion == 0) rec->inDesignVersion = kVKDefaultInDesignVersion;

  // Texts from an earlier call are released before new ones are made, so the function can run
  // again on the same record.
  VKReleaseAndNull(&rec->domVersion);
  VKReleaseAndNull(&rec->productVersion);
  rec->domVersion = newVersionText();
  rec->productVersion = newVersionText();

  rec->outputVersion = versionCodeOf(rec->inDesignVersion);
  rec->outputVersionLevel = kOutputVersionLevel;
  rec->versionStamped = kVersionStamped;

  const VersionTexts texts = versionTextsFor(rec->outputVersion, rec->inDesignVersionMinor);
  rec->domVersion->appendCString(texts.domVersion);
  rec->productVersion->appendCString(texts.productVersion);
  // This comes last so that it overrides the code stored above: 1792 with level 80 ends as 1872.
  if (texts.outputVersion != 0) rec->outputVersion = texts.outputVersion;
}
