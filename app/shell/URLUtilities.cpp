#include "app/shell/URLUtilities.h"

#include <filesystem>

namespace {

bool somethingExists(const std::filesystem::path &path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

}  // namespace

std::string uniqueFilePath(const std::string &path) {
  const std::filesystem::path original(path);
  if (!somethingExists(original)) return path;
  const std::filesystem::path folder = original.parent_path();
  const std::string name = original.stem().string();
  const std::string extension = original.extension().string();
  for (unsigned long number = 1;; ++number) {
    const std::filesystem::path candidate = folder / (name + "_" + std::to_string(number) + extension);
    if (!somethingExists(candidate)) return candidate.string();
  }
}
