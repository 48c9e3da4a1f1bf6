#pragma once

#include <wx/sizer.h>

namespace ConfigurableWindow {

// A box sizer whose layout takes time linear in its items (n log n in its flexible ones), with
// the toolkit box sizer's sizes and positions. The toolkit's layout starts its pass over all
// items again each time it settles one at its minimal size, and every fixed item is settled
// so: a box of many fixed items costs it quadratic time. Which items settle does not depend
// on the order they are looked at (each settling moves the share of the others one way only),
// so here each kind of settling is one pass in the order of the items' ratios.
class LinearBoxSizer : public wxBoxSizer {
public:
    using wxBoxSizer::wxBoxSizer;

    void RepositionChildren(const wxSize& minSize) override;
};

}  // namespace ConfigurableWindow
