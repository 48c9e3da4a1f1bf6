#include "ConfigurableWindow/src/Application/HelperModes.h"
#include "ConfigurableWindow/src/Application/ProgramStart.h"

int main(int argc, char** argv)
{
    Application::RunHelperModes(argc, argv);
    return Application::RunProgram(argc, argv);
}
