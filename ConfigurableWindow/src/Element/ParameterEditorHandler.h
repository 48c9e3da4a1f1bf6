#pragma once

#include "ConfigurableWindow/src/Element/EmbeddedConfiguration.h"

namespace ConfigurableWindow {

// The action type "Editeur de parametre" (-1011): shows one parameter of the store in the edit
// dialog and writes the value and scope chosen. The parameter's definition (texts and the
// values offered) lives in the action's handler data: u32 VERSION, then Config_t's form.
class EmbeddedConfiguration::ParameterEditorHandler {
public:
    static inline const ActionHandlerId HANDLER_ID = ActionHandlerId::From(-1011);
    static constexpr uint32_t VERSION = 712310;

    // Form: title, message, category, key (MyString forms), then the values (MyArray form).
    class Config_t : public Serialisable {
    public:
        void Serialise(Buffer& target) const override;
        void Deserialise(const Buffer& source) override;

        MyString title;
        MyString message;
        MyString category;
        MyString key;
        MyArray<PossibleValueEntry_t> possibleValues;
    };

    static void Register();
    // The create dialog; true with `handlerData` holding VERSION and the definition.
    static bool OnCreate(wxWindow* parent, Buffer& handlerData);
    static Callback<TopLevelWindow::ActionCallbackData_t> GetCallback(const Buffer& handlerData);
    // Bad handler data (another word, cut short) ends the run silently; the store's errors pass.
    static void OnAction(const TopLevelWindow::ActionCallbackData_t& data, const Buffer& handlerData);
};

}  // namespace ConfigurableWindow
