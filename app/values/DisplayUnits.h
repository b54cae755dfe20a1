#pragma once

// The measurement units lengths are shown in (551 to 560, 551 standing for
// the document's own unit), their names, the conversion from points and the
// text of a length or a size with its unit.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

enum class DisplayUnits : uint32_t {
  documentDefault = 551,
  points = 552,
  picas = 553,
  inches = 554,
  inchesDecimal = 555,
  millimeters = 556,
  centimeters = 557,
  ciceros = 558,
  agates = 559,
  pixels = 560,
};

namespace DisplayUnitsValues {

inline constexpr std::array<DisplayUnits, 10> allCases = {
    DisplayUnits::documentDefault, DisplayUnits::points,        DisplayUnits::picas,
    DisplayUnits::inches,          DisplayUnits::inchesDecimal, DisplayUnits::millimeters,
    DisplayUnits::centimeters,     DisplayUnits::ciceros,       DisplayUnits::agates,
    DisplayUnits::pixels};

// "Points", "Picas", ...; "-" for a number outside 551 to 560.
std::string displayName(uint32_t unit);
// "pts", "p", "in", ...; "UNHANDLED" for 551, "-" outside 551 to 560.
std::string unitNames(uint32_t unit);
// The first unit whose display name is `name`.
std::optional<DisplayUnits> fromDisplayName(const std::string &name);
// `raw` when it is one of the units (the check of a stored number).
std::optional<uint32_t> allCasesIndex(uint32_t raw);

// The factor from points, none outside 552 to 560.
std::optional<double> factor(uint32_t unit);
// `points` in the unit; picas and agates snap to a whole number within 0.1
// of one. None outside 552 to 560.
std::optional<double> convertFromPoints(uint32_t unit, double points);
// The converted length with at most `maxFractionDigits` fraction digits, no
// grouping; none when it is not finite or the unit has no factor.
std::optional<std::string> formatNumber(int maxFractionDigits, uint32_t unit, double points);
// "12.5 pts", "3p6", "1.5\"", "12.7mm"; empty outside 552 to 560. Negative
// picas and ciceros read sign and magnitude ("-0p6"): the whole unit below
// would give "-1p6" for six points less, which reads as eighteen. A rest that
// rounds up to 12 counts as the next whole unit ("1p0", never "0p12"),
// which no pica field would show.
std::string formatMeasurement(int maxFractionDigits, uint32_t unit, double points);
// "612 x 792 pts", "6p0 x 9p0", "210 x 297mm"; empty outside 552 to 560.
std::string formatDimensions(int maxFractionDigits, uint32_t unit, double width, double height);

}  // namespace DisplayUnitsValues
