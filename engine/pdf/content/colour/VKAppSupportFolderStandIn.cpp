/*
 * Answers every request for the app support folder path with null.
 */
#include "engine/pdf/content/colour/VKAppSupportFolderStandIn.h"

VKFilePath *VKAppSupportFolderPath() { return nullptr; }
