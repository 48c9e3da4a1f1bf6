#include "Utilities/wxWidgets/Widgets/ChoiceDialog.h"

void ChoiceDialog::EndModal(int code)
{
    if (IsModal())
        wxSingleChoiceDialog::EndModal(code);
}
