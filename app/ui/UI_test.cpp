#include "app/ui/UI.h"

#include <gtest/gtest.h>

// Closing an alert answers the button of the Escape key first, then its
// "Cancel" button, then the first; keys answer only buttons that have them.
TEST(AlertKeys, ClosingAndKeysAnswerTheirButtons) {
  ui::Alert alert;
  alert.buttons = {"Try Again", "Cancel", "Dismiss"};
  EXPECT_EQ(ui::closedResponse(alert), ui::kFirstButton + 1);
  alert.keyEquivalents = {"", "c", ui::kEscapeKey};
  EXPECT_EQ(ui::closedResponse(alert), ui::kFirstButton + 2);
  EXPECT_EQ(ui::responseForKey(alert, "c"), ui::kFirstButton + 1);
  EXPECT_EQ(ui::responseForKey(alert, "x"), std::nullopt);
  EXPECT_EQ(ui::responseForKey(alert, ""), std::nullopt);

  // A key listed beyond the buttons answers nothing.
  ui::Alert single;
  single.buttons = {"OK"};
  single.keyEquivalents = {"", ui::kEscapeKey};
  EXPECT_EQ(ui::closedResponse(single), ui::kFirstButton);
}
