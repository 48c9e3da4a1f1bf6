#pragma once

#include <wx/image.h>

#include "Utilities/Buffer.h"

// The picture held in `bytes` as an encoded image file of any format the toolkit's installed
// image handlers recognise (wxInitAllImageHandlers). An empty buffer, or bytes in no known
// format, give an image that is not valid (IsOk false); no message is shown. GUI thread only.
wxImage ImageFromBuffer(const Buffer& bytes);
