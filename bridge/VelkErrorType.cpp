/*
 * Finds the title for a status code by scanning a fixed table from the top. Zero has a title too,
 * while a code that is not listed, such as -5 or a positive one, ends at "ERROR".
 */
#include "bridge/VelkErrorType.h"

#include <utility>

const char *VelkErrorTitle(int64_t status) {
  // The titles are string literals, so the returned pointer stays valid for the life of the
  // program.
  static const std::pair<int64_t, const char *> kTitles[] = {
      {0, "NO ERROR"},           {-108, "MEMORY FULL"},       {-48, "DUPLICATE FILE"},
      {-47, "FILE BUSY"},        {-43, "FILE NOT FOUND"},     {-39, "END OF FILE"},
      {-37, "INVALID NAME"},     {-25, "FILE MANAGER ERROR"}, {-24, "FILE STREAM ERROR"},
      {-23, "FILE PATH ERROR"},  {-22, "CANNOT READ"},        {-21, "UNSUPPORTED EXPORT TYPE"},
      {-20, "CONVERSION ERROR"}, {-15, "CANNOT PREFLIGHT"},   {-14, "CANNOT FIX ITEM"},
      {-13, "CANNOT FIX"},       {-12, "CANNOT EDIT ERROR"},  {-11, "APPLICATION ERROR"},
      {-10, "DUOTONE ERROR"},    {-9, "ENCRYPTION ERROR"},    {-8, "CANNOT IMPORT"},
      {-7, "CANNOT CREATE"},     {-6, "UNICODE ERROR"},       {-4, "ABORT"},
      {-3, "BAD FILE"},          {-2, "CANCEL PROCESS"},      {-1, "UNKNOWN ERROR"},
  };
  for (const auto &[code, title] : kTitles) {
    if (code == status) return title;
  }
  return "ERROR";
}
