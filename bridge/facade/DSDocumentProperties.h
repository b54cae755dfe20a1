#pragma once

// The file and page set-up properties of a document facade, read from the
// engine document's record at each call. Part of its document facade,
// which it reaches for the record and, for the version, the PDF
// information.

#include <cstdint>
#include <optional>
#include <string>

class DSDocumentObject;

// DisplayUnits values: 552 + the display-unit index.
enum DSDisplayUnits : int32_t {
  DSDisplayUnitsPoints = 552,
  DSDisplayUnitsPicas = 553,
  DSDisplayUnitsInches = 554,
  DSDisplayUnitsInchesDecimal = 555,
  DSDisplayUnitsMillimeters = 556,
  DSDisplayUnitsCentimeters = 557,
  DSDisplayUnitsCiceros = 558,
  DSDisplayUnitsAgates = 559,
  DSDisplayUnitsPixels = 560,
};

// Four values: top, bottom, left (or inside), right (or outside).
struct DSQuadruple {
  double top = 0;
  double bottom = 0;
  double left = 0;
  double right = 0;
  bool operator==(const DSQuadruple &other) const = default;
};

struct DSSize {
  double width = 0;
  double height = 0;
};

class DSDocumentProperties {
 public:
  explicit DSDocumentProperties(DSDocumentObject &document) : document_(document) {}
  DSDocumentProperties(const DSDocumentProperties &) = delete;
  DSDocumentProperties &operator=(const DSDocumentProperties &) = delete;

  // File properties.
  std::optional<std::string> filePath() const;
  std::optional<std::string> url() const;
  std::optional<std::string> name() const;
  std::string documentTitle() const;
  uint32_t documentType() const;
  double documentVersion();
  uint64_t fileSize() const;
  // Seconds since 1970; none without a record or a date.
  std::optional<int64_t> creationDate() const;
  std::optional<int64_t> modificationDate() const;

  // Page set-up.
  DSSize pageSize() const;
  bool facingPages() const;
  int32_t orientation() const;
  DSQuadruple margins() const;
  DSQuadruple slugs() const;
  DSQuadruple bleeds() const;
  int32_t displayUnits() const;
  int32_t intent() const;
  std::optional<std::string> cmykProfileStr() const;
  std::optional<std::string> rgbProfileStr() const;

 private:
  DSDocumentObject &document_;
};
