#pragma once

// What the tests of the window container, the action buttons and the tabbed search stand on:
// the field entries' world (a real "Tulvo.db3" from the packaged script, the card table, an
// ordinary and a search window on it, opened through GetInstance in a host frame) plus a
// parent table of the cards: the "Autres" table (4) linked one-to-many to the cards, an
// ordinary window type on it whose view shows its name, and one stored record of it, "Cabinet
// Sud", parent of the stored card.

#include <string>

#include "ConfigurableWindow/src/Element/Gui/SpecialGuiElement.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"

namespace specialtest {

namespace CW = ConfigurableWindow;
using entrytest::S;

inline const CW::RelationId kOthersOfCards = CW::RelationId::From(30);
inline const CW::WindowId kOthers = CW::WindowId::From(62);
// From a card to its parent record of the "Autres" table.
CW::RelationPath ToOther();

// A special element row of `kind` at the top level of view `view`, shown after the rows added
// before. Returns the row's id.
DbId AddSpecial(const DbId& view, const CW::SpecialEntryType& kind, const Buffer& blob);

class SpecialTest : public entrytest::EntryTest {
protected:
    void SetUp() override;

    DbId othersView;
    DbId otherRecord;
};

}  // namespace specialtest
