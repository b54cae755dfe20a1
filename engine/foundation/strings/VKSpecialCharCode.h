#pragma once

// Caret codes that stand for special characters in text ("^p" a paragraph
// end, "^t" a tab, ...).

// The index of text in the table of caret codes, -1 when it is none of them.
// The whole text is compared, case-sensitively.
int VKSpecialCharCode(const char *text);
