#pragma once

#include <vector>

class wxWindow;

namespace ConfigurableWindow {

// Puts each window of `chain` right after the one before it in its parent's tab order: the
// sibling lists, and the toolkit's reports for pairs that are not siblings, of calling
// chain[i]->MoveAfterInTabOrder(chain[i - 1]) for i = 1, 2, ... in turn. The order those calls
// would leave is worked out first; the toolkit then makes it with its own moves, only of the
// windows that are not already in it (none when the chain is already in place), since each of
// its moves walks the sibling list. The windows must be live; GUI thread only.
void ChainInTabOrder(const std::vector<wxWindow*>& chain);

}  // namespace ConfigurableWindow
