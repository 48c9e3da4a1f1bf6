#pragma once

#include <cstdint>
#include <functional>

#include "ConfigurableWindow/src/Window/HtmlGenerator.h"

namespace ConfigurableWindow {

// How a sizer kind's generator describes its children: every child row of the described sizer,
// read straight from the four definition facades (descriptions do not go through the children
// cache), in display order. For the u-th child: "," goes to `generated.json` when u > 0; the
// child's kind's registered generator runs with the row's id completed with its synchronised
// identity, into `generated` itself or, with `ownRecords`, into a fresh record on the same
// global data whose JSON is then appended to `generated.json`; `described` is called with the
// record the generator wrote (only when the kind has a generator); and when `generated.json`
// did not grow, "{\"type\":\"not-supported-<owner>\",...}" is appended with the element record
// `generated` holds then. Sizer rows that the description's StoredTreeWalk refuses, every
// child below its depth bound, those past its width bound and those past its bound on the
// view's elements are left out (logged) and counted by nothing above.
void DescribeChildren(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated,
                      const char* owner, bool ownRecords,
                      const std::function<void(const HtmlGeneratorGeneratedData_t& child)>& described);

// The children of a box laid out along `orientation` (a box sizer, or a view's frame whose
// children are its top-level rows): DescribeChildren with owner "BaseBoxSizer", the HTML of
// each described child followed by a row break (vertical, bit 8 set) or a cell break of the
// box's table.
void DescribeBoxChildren(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated,
                         int32_t orientation);

// The description of a kind that is not rendered: its element record into `generated`, the
// "not-supported-<kind>" JSON entry and the translated "<p>non-supporte</p>"; neither the
// children nor the kind's own record are read.
void DescribeAsNotSupported(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated,
                            const char* kind);
// The same from the element configuration `configuration` (read from its read position), for
// any element kind that is not rendered.
void DescribeAsNotSupported(const Buffer& configuration, HtmlGeneratorGeneratedData_t& generated, const char* kind);

}  // namespace ConfigurableWindow
