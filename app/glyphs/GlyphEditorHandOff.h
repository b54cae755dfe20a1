#pragma once

// The document window's side of the glyph editor hand-off. The PDF reader
// meets glyphs without a usable character on its reading thread, hands the
// fonts and a shared answer to the window's preview delegate and polls the
// answer every 100 ms. The delegate only marks the document as having
// missing glyphs, queues the sheet on the main loop, records the usage
// event "show_characters_editor" and returns: the reading thread never
// waits for the main thread. A window that has gone answers as cancelled.
//
// The menu action of a document that was read already closes the document
// and opens its file again 0.25 s later, so that the reader asks again.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/glyphs/FontAndGlyphPairs.h"
#include "engine/model/VKGlyphEditorAnswer.h"

class DocumentViewController;
class MainQueue;
class VKData;

namespace GlyphEditorHandOff {

// The request from the reading thread (or the main thread). queue null:
// the shared main queue.
void showGlyphEditor(const std::weak_ptr<DocumentViewController> &controller, VKData *fonts,
                     std::shared_ptr<VKGlyphEditorAnswer> answer, MainQueue *queue = nullptr);
// Makes the editor and shows it as a sheet of the window. Main thread.
void openGlyphEditorSheet(DocumentViewController &controller,
                          std::vector<std::shared_ptr<FontAndGlyphPairs>> fonts,
                          std::shared_ptr<VKGlyphEditorAnswer> answer);

// Whether the menu action has a document to act on: the document of the
// window named (empty: any document) had missing glyphs.
bool canShowGlyphEditorForWindow(const std::string &window);
// Called on the main thread when a document comes to have missing glyphs,
// so that the menu item's state can follow.
void setMissingGlyphsObserver(std::function<void()> observer);
// The menu action of the window named (the active window; empty: the
// document last opened) when its document has missing glyphs.
void showGlyphEditorForWindow(const std::string &window);
// Closes the window's document and opens its file again
// 0.25 s later; nothing without a document or file. Main thread.
void reopenForGlyphEditor(DocumentViewController &controller, MainQueue *queue = nullptr);
// Opens the file through the application delegate; on failure the alert
// "Error Showing the Glyphs Editor". open null: the delegate's openFile.
bool reopenDocumentFile(const std::string &path,
                        const std::function<bool(const std::string &)> &open = nullptr);

}  // namespace GlyphEditorHandOff
