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
// `generated` holds then.
void DescribeChildren(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated,
                      const char* owner, bool ownRecords,
                      const std::function<void(const HtmlGeneratorGeneratedData_t& child)>& described);

// The description of a kind that is not rendered: its element record into `generated`, the
// "not-supported-<kind>" JSON entry and the translated "<p>non-supporte</p>"; neither the
// children nor the kind's own record are read.
void DescribeAsNotSupported(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated,
                            const char* kind);

}  // namespace ConfigurableWindow
