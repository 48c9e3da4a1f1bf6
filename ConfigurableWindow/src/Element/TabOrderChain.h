#pragma once

#include <vector>

class wxWindow;

namespace ConfigurableWindow {

// Puts each window of `chain` right after the one before it in its parent's tab order: the
// same sibling lists, and the same reports for pairs that are not siblings, as calling
// chain[i]->MoveAfterInTabOrder(chain[i - 1]) for i = 1, 2, ... in turn, but in time linear in
// the chain and the siblings (the toolkit walks the sibling list on each call, which makes a
// long chain under one parent quadratic). The windows must be live; GUI thread only.
void ChainInTabOrder(const std::vector<wxWindow*>& chain);

}  // namespace ConfigurableWindow
