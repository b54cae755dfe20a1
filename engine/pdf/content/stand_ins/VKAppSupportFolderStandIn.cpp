/*
 * Gives null for the path, so callers have nothing to release.
 */
#include "engine/pdf/content/stand_ins/VKAppSupportFolderStandIn.h"

VKFilePath *VKAppSupportFolderPath() { return nullptr; }
