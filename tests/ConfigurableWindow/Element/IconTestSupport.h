#pragma once

#include <string>

#include <wx/image.h>

#include "ConfigurableWindow/src/Element/IconManager.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"

// The icon store on a local cache made by the packaged script.
class IconTest : public FacadeTest {
protected:
    using IconManager = ConfigurableWindow::IconManager;

    // A fresh run of the program on the same database.
    static void NextRun();
    // A PNG file `width` x `height` of one colour in the data directory; its path.
    std::string MakeImageFile(const std::string& name, int width, int height, unsigned char red = 200);
    // The PNG bytes of such a picture.
    static Buffer Png(int width, int height, unsigned char red = 200);
    // An icon record written directly, as the synchronisation would.
    static void StoreIconRecord(const std::string& id, const std::string& size, const std::string& name,
                                const Buffer& png);
    int LiveTypeRows(int table);
    int LiveTextTypeRows(int table);
    std::string LogFile();
};
