#pragma once

// Stand-in for the table converter of page conversion until tables are
// built: the table object gives back what the detection hid.
