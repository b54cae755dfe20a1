#pragma once

// True when the escaped colour name is one of the words for white that
// stand for the paper: "White", "Blanc", "Weiß", "Bianco", "Wit", "Vit",
// "Blanco", "Hvid", "Hvit" (exact case).
bool VKIsWhiteColorName(const char *name);
