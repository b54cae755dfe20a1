#pragma once

// The test window of the nested list scrolling, for tools that hold no
// toolkit types: a pane holding a list of `rows` rows between two fillers;
// each scroll writes both positions to the UI log. Runs until the window is
// closed and gives the exit status.

namespace desktop {

int runNestedScrollTestWindow(int rows);

}  // namespace desktop
