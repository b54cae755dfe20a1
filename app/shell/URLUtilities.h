#pragma once

// File path helpers of the application.

#include <string>

// path itself when nothing exists there, else the first free
// "name_1.ext", "name_2.ext", ... in the same folder.
std::string uniqueFilePath(const std::string &path);
