#pragma once

// Stand-in until the fonts and colours library provides the application's
// support folder: there is none yet, so no folder is made.

class VKFilePath;

// A new path (released by the caller) of the per-user support folder; null.
VKFilePath *VKAppSupportFolderPath();
