#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Configuration/ConfigurableSet.h"
#include "Utilities/MyArray.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

class wxButton;
class wxGridEvent;
class wxPanel;

namespace ConfigurableWindow {

class Grid;

// The parameters of one subset of a configurable set, name beside value; a double-click on a
// value chooses a table, a field or a value-list entry for it. Edits change only the dialog's
// copy of the list, which the caller takes back after OK. Modal, GUI thread.
class ConfigurableSet::Dialog : public RegisteringDialog {
public:
    // `names` and `types` must outlive the dialog. Raises what filling the grid raises (a
    // table no longer known, an entry gone, "Unkown type").
    Dialog(wxWindow* parent, const MyArray<MyString>& names, const MyArray<uint32_t>& types,
           const MyArray<Parameter_t>& list);
    ~Dialog() override;

    const MyArray<Parameter_t>& GetParameters() const { return parameters; }

    // The whole editing flow behind ConfigurableSet::Configure: a set, a subset, the dialog,
    // and on OK the list kept and stored.
    static void Configure(wxWindow* parent);

private:
    void OnChangeValue(wxGridEvent& event);
    void ReconstructContent();

    wxPanel* panel;
    Grid* grid;
    wxButton* ok;
    wxButton* cancel;
    MyArray<Parameter_t> parameters;
    const MyArray<MyString>& parameterNames;
    const MyArray<uint32_t>& parameterTypes;
};

}  // namespace ConfigurableWindow
