/*
 * Defines an action that edits one stored parameter. When the action is set up, OnCreate asks for
 * the parameter's definition and puts it behind VERSION in the action's buffer. When it runs, the
 * callback passes that buffer to OnAction, which reads the definition back, shows the current
 * value in EditDialog and stores the choice.
 */
#include "ConfigurableWindow/src/Element/ParameterEditorHandler.h"

#include "ConfigurableWindow/src/Element/ParameterDialogs.h"
#include "ConfigurableWindow/src/TopLevelWindow/ActionHandlerManager.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

// Deserialise reads the fields in this same order; a change to either needs the other changed too,
// and a new VERSION so that OnAction ignores older data.
void EmbeddedConfiguration::ParameterEditorHandler::Config_t::Serialise(Buffer& target) const
{
    title.Serialise(target);
    message.Serialise(target);
    category.Serialise(target);
    key.Serialise(target);
    possibleValues.Serialise(target);
}

void EmbeddedConfiguration::ParameterEditorHandler::Config_t::Deserialise(const Buffer& source)
{
    // Reading into a local object leaves this one untouched when a field throws halfway.
    Config_t read;
    read.title.Deserialise(source);
    read.message.Deserialise(source);
    read.category.Deserialise(source);
    read.key.Deserialise(source);
    read.possibleValues.Deserialise(source);
    *this = read;
}

void EmbeddedConfiguration::ParameterEditorHandler::Register()
{
    MenuAndToolBar::ActionHandlerManager::RegisterActionHandler(
        HANDLER_ID, TranslatedString("Editeur de parametre"), &GetCallback, &OnCreate, nullptr);
}

bool EmbeddedConfiguration::ParameterEditorHandler::OnCreate(wxWindow* parent, Buffer& handlerData)
{
    Config_t config;
    if (!CreateDialog::Edit(parent, config.category, config.key, config.title, config.message, config.possibleValues))
        return false;
    Buffer data(100);
    data << VERSION;
    config.Serialise(data);
    // Replaced only once the definition is complete, so a cancelled dialog leaves the old data in
    // place.
    handlerData = data;
    return true;
}

namespace {

void RunParameterEditor(const TopLevelWindow::ActionCallbackData_t& data, Buffer& handlerData)
{
    EmbeddedConfiguration::ParameterEditorHandler::OnAction(data, handlerData);
}

}  // namespace

Callback<TopLevelWindow::ActionCallbackData_t> EmbeddedConfiguration::ParameterEditorHandler::GetCallback(
    const Buffer& handlerData)
{
    return Callback<TopLevelWindow::ActionCallbackData_t>(&RunParameterEditor, handlerData);
}

void EmbeddedConfiguration::ParameterEditorHandler::OnAction(const TopLevelWindow::ActionCallbackData_t& data,
                                                             const Buffer& handlerData)
{
    Config_t config;
    try {
        // Reading moves the buffer's position, so a second run on the same buffer would otherwise
        // start behind the data.
        handlerData.ResetSeekPosition();
        uint32_t version = 0;
        handlerData >> version;
        if (version != VERSION)
            return;
        config.Deserialise(handlerData);
    } catch (const DeserialiseError&) {
        return;
    } catch (const Buffer::InvalidIndex&) {
        return;
    }
    // Starting values that stand if GetValue does not change them.
    int32_t value = 0;
    Scope_t scope = SCOPE_ALL_USERS;
    EmbeddedConfiguration::GetValue(config.category, config.key, value, scope);
    EditDialog::Selection_t selection;
    selection.scope = scope;
    // EditDialog compares values through text: a stored 20 becomes "20" and checks the button
    // whose value is 20.
    selection.valueText = MyString("%ld", static_cast<long>(value));
    if (!EditDialog::Edit(data.parentWindow, config.title, config.message, selection, config.possibleValues))
        return;
    EmbeddedConfiguration::SetValue(config.category, config.key, static_cast<int32_t>(selection.valueText.GetLong()),
                                    selection.scope);
}

}  // namespace ConfigurableWindow
