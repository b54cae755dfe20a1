#pragma once

// The versions of the target applications and formats: one enumeration per
// application or format (InDesign, QuarkXPress, Illustrator, Photoshop,
// Acrobat, PDF, Affinity Publisher, Publisher, and eleven with a single
// case), held as data tables. A VersionEnum is one case of one of them: its
// version number orders the versions of one application, its display name
// is what the user reads, and it tells which exports and which source
// documents that version of the application opens.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class VersionFamily : uint8_t {
  inDesign,
  quarkXPress,
  illustrator,
  photoshop,
  acrobat,
  pdf,
  afPublisher,
  msPublisher,
  // The enumerations with one case.
  jpeg,
  jpeg2000,
  jpegStereoscopic,
  jpegMultiplePicture,
  png,
  gif,
  tiff,
  bmp,
  automator,
  systemDefault,
  userDefined,
};

class VersionEnum {
 public:
  // The enumeration's name ("InDesignVersionEnum").
  static const char *familyName(VersionFamily family);
  // Every case of the enumeration, in case order.
  static std::vector<VersionEnum> allCases(VersionFamily family);
  // The case whose raw value equals `rawValue` exactly; none for any other
  // number (the single-case enumerations answer only 0.0).
  static std::optional<VersionEnum> fromRawValue(VersionFamily family, double rawValue);
  // The first case in case order whose display name equals the text
  // exactly (case-sensitive); UNKNOWN when none does or no text is given.
  // None only for an enumeration without an UNKNOWN case.
  static std::optional<VersionEnum> fromDisplayName(VersionFamily family,
                                                    const std::optional<std::string> &name);
  // The enumeration's UNKNOWN case (raw value -1); none for those without.
  static std::optional<VersionEnum> unknown(VersionFamily family);
  // The version of a source document of that type with that version
  // number: the document type picks the enumeration, the number the case
  // (unrounded); the image types take only 0.0; IDML and unknown types give
  // none.
  static std::optional<VersionEnum> from(uint32_t documentType, double version);

  VersionFamily family() const { return family_; }
  // The case's name in its enumeration ("CS5_5").
  const char *caseName() const;
  double rawValue() const;
  // The raw value in the enumerations with several cases, 0.0 otherwise.
  double version() const;
  std::string displayName() const;
  // The version text of the InDesign, QuarkXPress, Illustrator, Photoshop,
  // Affinity Publisher and Publisher enumerations; none for the others.
  std::optional<std::string> versionString() const;
  // The page icon image of the InDesign and QuarkXPress cases; none for
  // the others.
  std::optional<std::string> pageIcon() const;

  // Whether this version opens what the system exports in that output
  // format (a ConversionType value).
  bool canOpenExport(int32_t conversionType) const;
  // Whether it opens a source document of that type directly.
  bool canOpen(uint32_t documentType) const;
  // Whether the script installer takes an installation of this version.
  bool supportsScripts() const;
  // Whether a document of this version needs no matching application
  // version (true for PDF alone).
  bool isVersionIndependent() const;

  // Versions of one enumeration are equal when their raw values are.
  bool operator==(const VersionEnum &other) const {
    return family_ == other.family_ && index_ == other.index_;
  }
  size_t hash() const;

 private:
  VersionEnum(VersionFamily family, uint8_t index) : family_(family), index_(index) {}

  VersionFamily family_;
  uint8_t index_;  // position in the enumeration's case table
};

template <>
struct std::hash<VersionEnum> {
  size_t operator()(const VersionEnum &version) const { return version.hash(); }
};
