#pragma once

class wxListBox;

// The height `list` needs to show `rows` of its rows whole, its border included, as the
// toolkit lays its rows out: GTK draws a row taller than the font's line (its cell padding and
// the rows' separator), so a height counted in lines shows fewer rows than it was meant to.
// A list without rows counts the height of a line of its font as a row. GUI thread only.
int ListHeightForRows(wxListBox& list, unsigned rows);
