#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"

#include <wx/log.h>
#include <wx/mstream.h>

wxImage ImageFromBuffer(const Buffer& bytes)
{
    wxImage image;
    if (bytes.GetSize() == 0)
        return image;
    wxMemoryInputStream stream(bytes.GetDataPtr(), bytes.GetSize());
    // Undecodable bytes are an invalid image, not a message box.
    wxLogNull quiet;
    image.LoadFile(stream, wxBITMAP_TYPE_ANY);
    return image;
}
