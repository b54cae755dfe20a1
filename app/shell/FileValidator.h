#pragma once

// Which files the application accepts when they are handed to it.

#include <string>
#include <vector>

namespace FileValidator {

// The openable documents at path: the path itself for an openable file (or
// for a file with one of the edition's extensions that cannot be read, so
// that opening it reports so), every openable file inside a folder
// (recursively, hidden entries included), or nothing.
std::vector<std::string> documentFiles(const std::string &path);
// True for an existing folder, and for a file whose recognised candidates
// include a document type this edition opens.
bool isOpenable(const std::string &path);
// A drag's "text/uri-list": whether its first item is a local file or
// folder that isOpenable accepts (only the first item is judged).
bool isOpenableDrag(const std::string &uriList);
// The local paths of a "text/uri-list", in order; other URIs are skipped.
std::vector<std::string> pathsOfURIList(const std::string &uriList);
// path with a leading "~" replaced by the home folder.
std::string expandTilde(const std::string &path);
// path with "~" expanded and made absolute against the working folder; the
// expanded path when that fails. "." and ".." steps stay for the caller (or
// the system) to resolve.
std::string absolutePath(const std::string &path);

}  // namespace FileValidator
