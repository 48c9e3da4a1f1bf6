#include "ConfigurableWindow/src/Application/HelperModes.h"
#include "ConfigurableWindow/src/Application/ProgramStart.h"
#include "Utilities/wxWidgets/Widgets/ToolkitAssertions.h"

int main(int argc, char** argv)
{
    // Before the toolkit starts, in every mode: no assertion may show a box or end the program.
    LogToolkitAssertions();
    Application::RunHelperModes(argc, argv);
    return Application::RunProgram(argc, argv);
}
