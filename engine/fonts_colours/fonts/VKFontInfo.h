#pragma once

// The font scanner: walks a folder tree for font files and registers each
// into a file list.

class VKArray;
struct VKDocumentDataRec;

// The scan kind tells who asks; only the document, cloud and vault scans
// walk differently.
enum VKFontScanKind : int {
  kVKScanKindLocatedFolder = 0,
  kVKScanKindDocumentFonts = 2,
  kVKScanKindCloudFonts = 3,
  kVKScanKindInDesignFonts = 9,
  kVKScanKindInDesignRequiredFonts = 10,
  kVKScanKindAdobeFonts = 11,
  kVKScanKindVault = 12,
};

// Scans the folder tree at the UTF-8 path into the list (made when the
// variable is null); 1 when at least one font file was registered.
//
// Subfolders deeper than depth are not entered; a subfolder is entered only
// when its name holds a font word, or once the walk is inside such a folder.
// The document scan takes only files inside a font-named folder and stops
// after leaving one in which it found fonts; the vault scan (depth -1) enters
// every folder. Hidden items are passed over except by the cloud scan.
int VKScanFontsFolder(VKDocumentDataRec *rec, VKArray **list, int depth, const char *folderPath,
                      int scanKind);

// True when the name, at some position with at least four characters left,
// begins with a font word ("Font", "Police", "Schrift", ...; ASCII case
// ignored).
bool VKIsFontFolderName(const char *name);
