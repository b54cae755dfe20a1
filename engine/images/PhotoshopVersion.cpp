/*
 * Works out a Photoshop version from the writer's name or from a resource ID. A name is matched by
 * its prefix in any case, then by a release table, then by its year; 0 means unknown.
 */
#include "engine/images/PhotoshopVersion.h"

#include <cctype>
#include <utility>

int32_t VKPhotoshopVersionFromWriterName(const std::string &name) {
  static const char kPrefix[] = "Adobe Photoshop";
  const size_t prefixLength = sizeof kPrefix - 1;
  if (name.size() < prefixLength) return 0;
  for (size_t index = 0; index < prefixLength; ++index) {
    if (std::tolower(static_cast<unsigned char>(name[index])) !=
        std::tolower(static_cast<unsigned char>(kPrefix[index]))) {
      return 0;
    }
  }
  // Skips one separator of any kind after the prefix.
  const std::string rest = name.size() > prefixLength + 1 ? name.substr(prefixLength + 1) : "";
  static const std::pair<const char *, int32_t> kReleases[] = {
      {"2024", 25},    {"2023", 24},    {"2022", 23},    {"2021", 22},    {"2020", 21},
      {"CC 2019", 20}, {"CC 2018", 19}, {"CC 2017", 18}, {"CC 2016", 17}, {"CC 2015", 16},
      {"CC 2014", 15}, {"CC", 14},      {"CS6", 13},     {"CS5", 12},     {"CS4", 11},
      {"CS3", 10},     {"CS2", 9},      {"CS", 8},
  };
  for (const auto &[release, version] : kReleases) {
    if (rest == release) return version;
  }
  // Reads leading digits only, so "2025.1" gives 2025 and version 26. The limit on year keeps long
  // numbers from overflowing.
  int64_t year = 0;
  for (char digit : rest) {
    if (!std::isdigit(static_cast<unsigned char>(digit)) || year > 1000000) break;
    year = year * 10 + (digit - '0');
  }
  return year >= 2020 ? static_cast<int32_t>(year - 1999) : 0;
}

int32_t VKPhotoshopVersionFromResourceID(int16_t resourceID, int32_t estimate) {
  if (resourceID >= 2000) return estimate;
  static const std::pair<int16_t, int32_t> kBands[] = {
      {1089, 2304}, {1087, 2048}, {1083, 1792}, {1081, 1536}, {1074, 1280}, {1070, 1024},
      {1065, 768},  {1059, 7},    {1047, 6},    {1037, 5},    {1033, 4},
  };
  int32_t minimum = 3;
  // The bands run from high to low and the first fit wins: ID 1060 passes over 1065 and stops at
  // 1059, giving 7.
  for (const auto &[lowest, bandMinimum] : kBands) {
    if (resourceID >= lowest) {
      minimum = bandMinimum;
      break;
    }
  }
  // The band only raises an estimate.
  return estimate > minimum ? estimate : minimum;
}
