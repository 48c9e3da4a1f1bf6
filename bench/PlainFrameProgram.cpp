// The raw counterpart of the program's start timed from outside: a program that links only the
// toolkit and shows an empty frame. Usage: PlainFrameProgram TITLE WIDTH HEIGHT. It runs until
// a termination signal.
#include <cstdlib>

#include <wx/app.h>
#include <wx/frame.h>

class PlainFrameApp : public wxApp {
public:
    bool OnInit() override
    {
        if (argc != 4)
            return false;
        long width = 0, height = 0;
        argv[2].ToLong(&width);
        argv[3].ToLong(&height);
        auto* frame = new wxFrame(nullptr, wxID_ANY, argv[1], wxDefaultPosition, wxSize(width, height));
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(PlainFrameApp);
