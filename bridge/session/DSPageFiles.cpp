#include "bridge/session/DSPageFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "bridge/session/PDFUtils.h"
#include "platform/FileSystem.h"
#include "platform/imageio/ImageCodecs.h"

namespace fs = std::filesystem;

namespace {

bool writeBytes(const std::string &path, const uint8_t *bytes, size_t length) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char *>(bytes), static_cast<std::streamsize>(length));
  out.close();
  return static_cast<bool>(out);
}

struct PrivateFolders {
  std::mutex mutex;
  std::map<std::string, std::string> byBase;  // temporary directory -> folder made
};

PrivateFolders &privateFolders() {
  static PrivateFolders *folders = [] {
    auto *made = new PrivateFolders();
    // The page files go with the application.
    std::atexit([] { DSPageFiles::removePrivateFolders(); });
    return made;
  }();
  return *folders;
}

// The file's path: the page written into the folder, or the placeholder.
std::optional<std::string> writePage(const DSPageFiles::Request &request) {
  // The file's modification date names the folder: copies of one state of
  // the file share a stem, each call gets a folder of its own.
  struct stat info {};
  if (request.sourcePath.empty() || ::stat(request.sourcePath.c_str(), &info) != 0) {
    return std::nullopt;
  }
  const int64_t modified =
      static_cast<int64_t>(info.st_mtim.tv_sec) * 1000 * 1000 * 1000 + info.st_mtim.tv_nsec;
  const std::optional<std::string> root = DSPageFiles::privateFolder();
  if (!root) return std::nullopt;
  const size_t hash = std::hash<int64_t>{}(modified);
  const std::string base = (fs::path(*root) / request.productName / std::to_string(hash)).string();
  std::error_code error;
  fs::create_directories(fs::path(base).parent_path(), error);
  const std::optional<std::string> folder = ardix::platform::CreateUniqueFolder(base);
  if (!folder) return std::nullopt;
  const std::string pageText = std::to_string(request.page);
  auto fileName = [&](const char *extension) {
    return request.displayName + "-page_" + pageText + "." + extension;
  };
  const std::string target = (fs::path(*folder) / fileName(request.png ? "png" : "pdf")).string();

  const std::vector<uint8_t> data = request.pdfData ? request.pdfData() : std::vector<uint8_t>();
  if (!data.empty()) {
    if (!request.png) {
      if (!writeBytes(target, data.data(), data.size())) return std::nullopt;
      return target;
    }
    const std::string pdf = (fs::path(*folder) / fileName("pdf")).string();
    if (!writeBytes(pdf, data.data(), data.size())) return std::nullopt;
    if (!fs::create_directories(target, error) || error) return std::nullopt;
    const auto pages = PDFUtils::renderPages(pdf, target, "public.png", "png", 200);
    if (pages.empty() || !pages.front()) return std::nullopt;
    return *pages.front();
  }
  // No page data: the "preview unavailable" picture.
  const std::string placeholder = (fs::path(target).replace_extension(".tiff")).string();
  const std::vector<uint8_t> tiff = DSPageFiles::unavailablePreviewTIFF();
  if (tiff.empty() || !writeBytes(placeholder, tiff.data(), tiff.size())) return std::nullopt;
  return placeholder;
}

}  // namespace

std::optional<std::string> DSPageFiles::write(const Request &request) {
  std::optional<std::string> file = writePage(request);
  if (file) {
    std::lock_guard lock(mutex_);
    written_.push_back(*file);
  }
  return file;
}

std::vector<std::string> DSPageFiles::written() const {
  std::lock_guard lock(mutex_);
  return written_;
}

std::optional<std::string> DSPageFiles::privateFolder() {
  const char *tmp = std::getenv("TMPDIR");
  const std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  PrivateFolders &folders = privateFolders();
  std::lock_guard lock(folders.mutex);
  const auto found = folders.byBase.find(base);
  if (found != folders.byBase.end()) {
    std::error_code error;
    if (fs::is_directory(found->second, error)) return found->second;
    folders.byBase.erase(found);
  }
  // mkdtemp makes the folder for this user only (mode 0700).
  std::string pattern = (fs::path(base) / "ardix-pages-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  folders.byBase[base] = pattern;
  return pattern;
}

void DSPageFiles::removePrivateFolders() {
  PrivateFolders &folders = privateFolders();
  std::lock_guard lock(folders.mutex);
  for (const auto &[base, folder] : folders.byBase) {
    std::error_code error;
    fs::remove_all(folder, error);
  }
  folders.byBase.clear();
}

// The placeholder stands for the application image
// "document-preview_unavailable", which the program does not ship: it draws
// that image's page, light grey in a darker frame, and writes it as an
// uncompressed TIFF as the image would be.
std::vector<uint8_t> DSPageFiles::unavailablePreviewTIFF() {
  ardix::platform::BitmapImage image;
  constexpr int32_t width = 170;
  constexpr int32_t height = 220;
  if (!ardix::platform::AllocateImage(&image, width, height)) return {};
  for (int32_t y = 0; y < height; ++y) {
    uint8_t *row = image.row(y);
    for (int32_t x = 0; x < width; ++x) {
      const bool frame = x < 3 || y < 3 || x >= width - 3 || y >= height - 3;
      const uint8_t grey = frame ? 150 : 225;
      row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = grey;
      row[x * 4 + 3] = 255;
    }
  }
  std::vector<uint8_t> tiff;
  if (!ardix::platform::EncodeTIFF(image, false, std::nullopt, &tiff)) return {};
  return tiff;
}
