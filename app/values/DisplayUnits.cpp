/*
 * Converts lengths from points to a display unit and writes them as text. Everything starts from
 * one row table found by raw number; a zero factor there marks a unit that can't be converted.
 * Plain numbers run through convertFromPoints, which may snap them, and then decimalText. Picas
 * and ciceros in formatMeasurement bypass that path and split the unsnapped length, so 37 points
 * are "3p1" there but "3" from formatNumber.
 */
#include "app/values/DisplayUnits.h"

#include <cmath>
#include <cstdio>

namespace DisplayUnitsValues {
namespace {

struct UnitRow {
  DisplayUnits unit;
  const char *name;
  const char *abbreviation;
  double factor;  // 0: none
};

constexpr std::array<UnitRow, 10> kUnits = {{
    {DisplayUnits::documentDefault, "Document Default", "UNHANDLED", 0},
    {DisplayUnits::points, "Points", "pts", 1},
    {DisplayUnits::picas, "Picas", "p", 0.08333333333333333},
    {DisplayUnits::inches, "Inches", "in", 0.013888888888888888},
    {DisplayUnits::inchesDecimal, "Inches Decimal", "in", 0.013888888888888888},
    {DisplayUnits::millimeters, "Millimeters", "mm", 0.35277777777777775},
    {DisplayUnits::centimeters, "Centimeters", "cm", 0.035277777777777776},
    {DisplayUnits::ciceros, "Ciceros", "c", 0.07819904},
    {DisplayUnits::agates, "Agates", "ag", 0.1944444},
    {DisplayUnits::pixels, "Pixels", "px", 1},
}};

// Takes a raw number instead of the enum so that an unknown number can be looked up and answered
// with null.
const UnitRow *rowOf(uint32_t unit) {
  for (const UnitRow &row : kUnits) {
    if (static_cast<uint32_t>(row.unit) == unit) return &row;
  }
  return nullptr;
}

// Rounds to at most `digits` fraction digits and drops trailing zeros.
std::optional<std::string> decimalText(double value, int digits) {
  if (!std::isfinite(value)) return std::nullopt;
  if (digits < 0) digits = 0;
  if (digits > 15) digits = 15;
  // Large enough for any finite double: up to 309 digits before the point, plus a sign, the point,
  // 15 fraction digits and the terminator.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
  std::string text = buffer;
  // Zeros are stripped only after a decimal point, otherwise "100" would shrink to "1". "12.50"
  // becomes "12.5", and "3.00" becomes "3." and then "3".
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  // A small negative value can round to zero and keep its sign: -0.001 with two digits is "-0.00",
  // then "-0".
  if (text == "-0") text = "0";
  return text;
}

// std::remainder measures the signed distance to the nearest whole number. 35.5 points are about
// 2.958 picas, 0.042 below 3, and become 3; 42 points are 3.5 picas and stay. Infinity and NaN
// fail the comparison and pass through unchanged.
std::optional<double> snapped(double value) {
  const double remainder = std::remainder(value, 1.0);
  if (remainder != 0 && std::fabs(remainder) < 0.1) return std::round(value);
  return value;
}

// Picas and ciceros: whole units, the abbreviation, then the rest in points
// (twelfths); a negative length is the sign and the magnitude. Flooring the
// negative value itself would write -42 points as "-4p6", which reads as
// minus four picas six, not minus three picas six. A rest that rounds to 12
// carries into the whole units, so 3p12 is written 4p0.
std::string wholeAndTwelfths(int digits, const UnitRow &row, double points) {
  const double units = std::fabs(points) * row.factor;
  const std::string sign = points < 0 ? "-" : "";
  double whole = std::floor(units);
  std::optional<std::string> rest = decimalText((units - whole) * 12, digits);
  // Only an infinite or NaN length gets here; the number is then written as "-", as in "-p0".
  if (!rest) {
    std::optional<std::string> plain = decimalText(units, 6);
    return sign + plain.value_or("-") + row.abbreviation + "0";
  }
  // The test is on the rounded text, so it depends on the digits: 47.99 points give "4p0" with one
  // digit but "3p11.99" with two.
  if (*rest == "12") {  // the rest rounded up to a whole unit
    whole += 1;
    rest = "0";
  }
  // Leaves the sign off a length that rounds to nothing, so -0.01 points with one digit read
  // "0p0", not "-0p0".
  if (whole == 0 && *rest == "0") return std::string("0") + row.abbreviation + "0";
  return sign + decimalText(whole, 0).value_or("-") + row.abbreviation + *rest;
}

}  // namespace

std::string displayName(uint32_t unit) {
  const UnitRow *row = rowOf(unit);
  return row ? row->name : "-";
}

std::string unitNames(uint32_t unit) {
  const UnitRow *row = rowOf(unit);
  return row ? row->abbreviation : "-";
}

std::optional<DisplayUnits> fromDisplayName(const std::string &name) {
  for (const UnitRow &row : kUnits) {
    if (name == row.name) return row.unit;
  }
  return std::nullopt;
}

// Returns the raw number itself, not a position in allCases.
std::optional<uint32_t> allCasesIndex(uint32_t raw) {
  if (rowOf(raw) == nullptr) return std::nullopt;
  return raw;
}

std::optional<double> factor(uint32_t unit) {
  const UnitRow *row = rowOf(unit);
  if (row == nullptr || row->factor == 0) return std::nullopt;
  return row->factor;
}

std::optional<double> convertFromPoints(uint32_t unit, double points) {
  const std::optional<double> unitFactor = factor(unit);
  if (!unitFactor) return std::nullopt;
  const double value = points * *unitFactor;
  if (unit == static_cast<uint32_t>(DisplayUnits::picas) ||
      unit == static_cast<uint32_t>(DisplayUnits::agates)) {
    return snapped(value);
  }
  return value;
}

std::optional<std::string> formatNumber(int maxFractionDigits, uint32_t unit, double points) {
  const std::optional<double> value = convertFromPoints(unit, points);
  if (!value) return std::nullopt;
  return decimalText(*value, maxFractionDigits);
}

std::string formatMeasurement(int maxFractionDigits, uint32_t unit, double points) {
  const UnitRow *row = rowOf(unit);
  // Catches the document's own unit as well as unknown numbers, so the switch below sees only
  // units with a factor.
  if (row == nullptr || row->factor == 0) return {};
  switch (row->unit) {
    case DisplayUnits::points:
      return formatNumber(maxFractionDigits, unit, points).value_or("-") + " pts";
    case DisplayUnits::picas:
    case DisplayUnits::ciceros:
      return wholeAndTwelfths(maxFractionDigits, *row, points);
    case DisplayUnits::inches:
    case DisplayUnits::inchesDecimal:
      return formatNumber(maxFractionDigits, unit, points).value_or("-") + "\"";
    // Millimeters, centimeters, agates and pixels: the abbreviation follows without a blank, so 36
    // points give "12.7mm".
    default:
      return formatNumber(maxFractionDigits, unit, points).value_or("-") + row->abbreviation;
  }
}

// Units whose notation is part of each number format both sides in full; the others write two bare
// numbers and name the unit once at the end.
std::string formatDimensions(int maxFractionDigits, uint32_t unit, double width, double height) {
  const UnitRow *row = rowOf(unit);
  if (row == nullptr || row->factor == 0) return {};
  switch (row->unit) {
    case DisplayUnits::picas:
    case DisplayUnits::inches:
    case DisplayUnits::inchesDecimal:
    case DisplayUnits::ciceros:
      return formatMeasurement(maxFractionDigits, unit, width) + " x " +
             formatMeasurement(maxFractionDigits, unit, height);
    case DisplayUnits::points:
      return formatNumber(maxFractionDigits, unit, width).value_or("-") + " x " +
             formatNumber(maxFractionDigits, unit, height).value_or("-") + " pts";
    default:
      return formatNumber(maxFractionDigits, unit, width).value_or("-") + " x " +
             formatNumber(maxFractionDigits, unit, height).value_or("-") + row->abbreviation;
  }
}

}  // namespace DisplayUnitsValues
