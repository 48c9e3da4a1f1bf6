#pragma once

#include <string>

#include <wx/image.h>
#include <wx/mstream.h>

#include "ConfigurableWindow/src/Element/IconManager.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"

// The PNG bytes of a picture `width` x `height` of one colour, as the icon store keeps them.
inline Buffer PngBytes(int width, int height, unsigned char red = 200)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), red, 10, 20);
    wxMemoryOutputStream stream;
    image.SaveFile(stream, wxBITMAP_TYPE_PNG);
    Buffer bytes(100);
    bytes.PushPod(static_cast<uint32_t>(stream.GetLength()), stream.GetOutputStreamBuffer()->GetBufferStart());
    return bytes;
}

// The icon store on a local cache made by the packaged script.
class IconTest : public FacadeTest {
protected:
    using IconManager = ConfigurableWindow::IconManager;

    // A fresh run of the program on the same database.
    static void NextRun();
    // A PNG file `width` x `height` of one colour in the data directory; its path.
    std::string MakeImageFile(const std::string& name, int width, int height, unsigned char red = 200);
    // The PNG bytes of such a picture.
    static Buffer Png(int width, int height, unsigned char red = 200) { return PngBytes(width, height, red); }
    // An icon record written directly, as the synchronisation would.
    static void StoreIconRecord(const std::string& id, const std::string& size, const std::string& name,
                                const Buffer& png);
    int LiveTypeRows(int table);
    int LiveTextTypeRows(int table);
    std::string LogFile();
};
