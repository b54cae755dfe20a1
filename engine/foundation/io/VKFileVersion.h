#pragma once

// A recognised file version, as one number for the host.

#include <cstdint>

struct FileVersion {
  int32_t major = 0;
  int32_t minor = 0;
  bool operator==(const FileVersion &other) const = default;
};

// major plus the minor, which is divided by 10 (the remainder dropped) while
// it is greater than 1: {16, 0} and {16, 4} give 16.0, {16, 1}, {16, 15} and
// {16, 10} give 17.0, {16, 25} gives 16.0. A minor of 1 or less, negative
// ones included, is added unchanged.
double VKFileVersionToDouble(FileVersion version);
