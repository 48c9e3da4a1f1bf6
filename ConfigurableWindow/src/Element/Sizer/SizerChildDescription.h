#pragma once

#include "ConfigurableWindow/src/Element/Sizer/SizerChildrenCache.h"

namespace ConfigurableWindow {

class HtmlGeneratorGeneratedData_t;

// What the generators of the sizer kinds share to describe their children.

// The child rows of `sizer` in `windowEntry` read straight from the four facades: a
// description does not go through the children cache.
SizerChildrenCache::Rows_t ReadChildRowsForDescription(const DbId& windowEntry, const DbId& sizer);

// Runs the generator registered for the kind of the row `entry` names (a sizer row by its
// sizer type, an entry by its entry type) with the row's id completed with its synchronised
// identity, its DisplayData and, for a sizer, its window entry; false when the kind has no
// generator (nothing is written then).
bool DescribeChild(const SizerChildrenCache::Rows_t& rows, const SizerChildrenCache::Rows_t::Entry_t& entry,
                   HtmlGeneratorGeneratedData_t& generated);

}  // namespace ConfigurableWindow
