#pragma once

// Small operations on URLs and files shared by the shell: URL queries, free
// file names, links, page numbers of exported page files, and the removal
// of extracted low-resolution previews after a conversion. File URLs are
// absolute paths here.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/values/URLComponents.h"

class MainQueue;

// The free file name (uniqueFileURL of a file URL, a path here): the
// path itself when nothing exists there, else the first free
// "name_1.ext", "name_2.ext", ... in the same folder. Only a check: callers
// that create the file or folder use createUniqueFolder.
std::string uniqueFilePath(const std::string &path);
// Creates the folder that uniqueFilePath names, exclusively: when another
// process takes a name first, the next number is tried. Returns the folder
// made, or none when none can be made.
std::optional<std::string> createUniqueFolder(const std::string &path);
// createUniqueFolder for a conversion's output folder: a folder of a
// candidate's name that holds nothing but what an unfinished conversion
// leaves (an "Extracted Images" or "Lo-Res Previews" folder, temporary
// files), and that no conversion is writing, is one a killed run left:
// it is emptied and used again rather than skipped.
std::optional<std::string> createOutputFolder(const std::string &path);

// Name to decoded value of the URL's query items, a later item replacing an
// earlier one and an item without "=" removing its name; none when the text
// is no URL or has no query.
std::optional<std::map<std::string, std::string>> queryParameters(const std::string &url);
// The raw (still encoded) value of the first "name=value" piece whose name
// is `key`; pieces without a name or a value do not count.
std::optional<std::string> queryValue(const std::string &url, const std::string &key);
// The URL with the items appended after its own (none of them replaced);
// none when the text is no URL.
std::optional<std::string> settingQueryItems(const std::string &url,
                                             const std::vector<URLQueryItem> &items);
// The path, or with `resolvingAlias` the target of a symbolic link at the
// path (the path itself when it is no link or the link leads nowhere).
std::string fileURL(const std::string &path, bool resolvingAlias);
// The page number of an exported page file ("Book_pg12.png" gives 12), read
// from the last path component, so that a folder whose name holds "_pg"
// does not take the number away; none when the name does not hold "_pg"
// exactly once followed by a number.
std::optional<int64_t> pageNumberFromFileName(const std::string &path);

// The sub-folder of a conversion's output folder that holds extracted
// low-resolution previews.
inline constexpr const char *kLoResPreviewsFolderName = "Lo-Res Previews";

// Whether the output folder had a "Lo-Res Previews" entry before a
// conversion; taken before the conversion starts.
struct LoResPreviewsBefore {
  bool existed = false;
};
LoResPreviewsBefore noteLoResPreviewsFolder(const std::string &folder);

// Removes, 5 seconds from now on the main queue, the "Lo-Res Previews"
// folder that the conversion made in `folder`: nothing when the entry was
// there before the conversion, and only the same folder (not one made in
// its place meanwhile, never a file). A folder of that name that the user
// had, or made in the meantime, holds the user's files and is not ours to
// remove.
void scheduleLoResFolderRemoval(const std::string &folder, LoResPreviewsBefore before,
                                MainQueue &queue);
void scheduleLoResFolderRemoval(const std::string &folder, LoResPreviewsBefore before);
// Removes the folder's "Lo-Res Previews" entry when it is a folder; a
// failure is ignored.
void removeLoResPreviewsFolder(const std::string &folder);
