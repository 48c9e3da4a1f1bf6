#pragma once

#include <cstddef>

class wxArrayString;
class wxChoice;

// Choice boxes of many items. GTK's drop-down menu keeps a row reference per item, updates
// every one of them at each insertion and lays its items out one by one: filling a choice box
// in its menu form is quadratic in the items (10,000 take seconds). Its list form (a scrolled
// list drops down instead of a menu) fills in linear time.

// More items than this drop down as a list.
constexpr size_t kChoiceMenuItems = 100;

// Lets `choice` drop down as a list from now on. GUI thread only.
void ShowChoiceAsList(wxChoice& choice);

// choice.Set(items), in the list form past kChoiceMenuItems items (kept afterwards).
void SetChoiceItems(wxChoice& choice, const wxArrayString& items);
