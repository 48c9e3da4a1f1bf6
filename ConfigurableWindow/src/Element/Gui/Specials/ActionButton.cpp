/*
 * Two push buttons, one showing a label and one an icon, share a base that keeps their parameters
 * and runs a registered action on a click. The derived constructors call Start, which loads the
 * stored blob into the parameters and shows them through ApplyParameters. In the designer the same
 * parameters pass through parameter rows, where the action travels as Base64 text, while the blob
 * holds it in binary. ParseParameters and OnSaveConfiguration share one layout and must change
 * together.
 */
#include "ConfigurableWindow/src/Element/Gui/Specials/ActionButton.h"

#include "ConfigurableWindow/src/Element/Gui/FieldEntry.h"
#include "ConfigurableWindow/src/Element/IconManager.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/TopLevelWindow/ActionHandlerManager.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Base64.h"

namespace ConfigurableWindow {

// --- common -----------------------------------------------------------------------------------

GenericActionButton::GenericActionButton(uint32_t kind, SelectedEntryWindow* window, ViewConfigurator* configurator,
                                         SizerElement* parent, bool extendable, const DbId& id, SpecialEntryType type)
    : SpecialGuiElement(window, configurator, parent, extendable, id, type, Configuration::INVALID_TABLE_ID),
      kind(kind)
{
}

// Called from the derived constructors and not from this base's: loading ends in ApplyParameters,
// which is pure virtual until the derived part is under construction.
void GenericActionButton::Start(wxWindow& button, const Buffer& displayData)
{
    LoadConfiguration(displayData);
    // Both callers pass themselves as the button, so the handler and the window that sends the
    // event are one object and the binding cannot outlive its target.
    button.Bind(wxEVT_BUTTON, &GenericActionButton::OnButtonClicked, this);
}

GenericActionButton::Parameters_t GenericActionButton::ParseParameters(const Buffer& buffer)
{
    // The lambda fills a local value, so a section that ends halfway gives the plain defaults and
    // not a mix of read and default fields.
    return ReadOwnSection(buffer, {VERSION}, Parameters_t(), [](const Buffer& in, uint32_t) {
        Parameters_t read;
        static_cast<Serialisable&>(read.label).Deserialise(in);
        in >> read.iconId;
        static_cast<Serialisable&>(read.action).Deserialise(in);
        return read;
    });
}

void GenericActionButton::OnLoadConfiguration(const Buffer& buffer)
{
    parameters = ParseParameters(buffer);
    ApplyParameters();
}

void GenericActionButton::OnSaveConfiguration(Buffer& buffer)
{
    // ParseParameters accepts this word alone, so blobs written under another value load as
    // defaults.
    buffer << VERSION;
    static_cast<const Serialisable&>(parameters.label).Serialise(buffer);
    buffer << parameters.iconId;
    static_cast<const Serialisable&>(parameters.action).Serialise(buffer);
}

void GenericActionButton::OnButtonClicked(wxCommandEvent&)
{
    if (viewConfigurator != nullptr)
        return;
    const Callback<TopLevelWindow::ActionCallbackData_t> callback =
        MenuAndToolBar::ActionHandlerManager::GetCallback(parameters.action);
    if (callback.IsEmpty())
        return;
    // The owner may be null, and the top level window passed on is then null too. The invalid id
    // stands for "no record".
    ConfigurableWindow* owner = window->GetConfigurableWindow();
    callback(TopLevelWindow::ActionCallbackData_t(owner, GetWindowPtrForParent(),
                                                  owner != nullptr ? owner->GetTopLevelWindow() : nullptr,
                                                  DbId(DbId::INVALID_ID)));
}

// The row order is a contract with OnSetParameter: label or icon first, action second. NO_ICON
// reaches the icon row as -1 through the cast, and -1 coming back becomes 0xFFFFFFFF again.
void GenericActionButton::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows)
{
    using Row = ViewConfigurator::ParameterEntry_t;
    if (kind == TEXT_BUTTON)
        rows.AddElement(Row::Text(MyString("Label"), parameters.label));
    else
        rows.AddElement(Row::Icon(MyString("Icone"), static_cast<int32_t>(parameters.iconId), 4));
    rows.AddElement(Row::Custom(
        MyString("Action"), Base64::Encode(parameters.action),
        Callback<CustomSelector::SelectionData_t>(this, &GenericActionButton::OnSelectActionCallback),
        Callback<CustomSelector::DisplayStringData_t>(this, &GenericActionButton::OnDisplayActionCallback)));
}

void GenericActionButton::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    ParameterWalk walk(index);
    if (walk.Take()) {
        if (kind == TEXT_BUTTON)
            parameters.label = value.text;
        else
            parameters.iconId = static_cast<uint32_t>(value.iconId);
        // Only the first row changes something visible; a new action is just stored and looked up
        // at the next click.
        ApplyParameters();
    }
    if (walk.Take())
        parameters.action = Base64::Decode(value.customText);
}

void GenericActionButton::OnDisplayActionCallback(const CustomSelector::DisplayStringData_t& data)
{
    data.displayText = Base64::Decode(data.value).GetSize() != 0 ? MyString("...") : MyString("N/A");
}

void GenericActionButton::OnSelectActionCallback(const CustomSelector::SelectionData_t& data)
{
    // Stays false when neither call below succeeds, and the cell then keeps its old value.
    data.chosen = false;
    // This is a decoded copy: parameters.action changes only when the new Base64 text arrives in
    // OnSetParameter.
    Buffer action = Base64::Decode(data.value);
    if (MenuAndToolBar::ActionHandlerManager::Update(data.parent, action)) {
        data.chosen = true;
        data.value = Base64::Encode(action);
        return;
    }
    // A fresh buffer keeps whatever a refused Update left in the first one out of the new action.
    Buffer created(100u);
    if (MenuAndToolBar::ActionHandlerManager::CreateNew(data.parent, created)) {
        data.chosen = true;
        data.value = Base64::Encode(created);
    }
}

// --- text -------------------------------------------------------------------------------------

TextActionButton::TextActionButton(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                                   bool extendable,
                                   const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                                   SpecialEntryType type)
    : wxButton(parent->GetWindowPtrForChildren(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
               wxDefaultValidator, wxButtonNameStr),
      GenericActionButton(TEXT_BUTTON, window, configurator, parent, extendable, row.Id, type)
{
    // wxButton is the first base and so exists by now; ApplyParameters needs it to set the label.
    Start(*this, row.DisplayData);
}

SpecialGuiElement* TextActionButton::Instanciator(
    SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
    const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row, SpecialEntryType type)
{
    return new TextActionButton(window, configurator, parent, true, row, type);
}

void TextActionButton::ApplyParameters()
{
    SetLabel(wxString(parameters.label));
}

// --- bitmap -----------------------------------------------------------------------------------

BitmapActionButton::BitmapActionButton(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                       SizerElement* parent, bool extendable,
                                       const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                                       SpecialEntryType type)
    : wxBitmapButton(parent->GetWindowPtrForChildren(), wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0,
                     wxDefaultValidator, wxButtonNameStr),
      GenericActionButton(BITMAP_BUTTON, window, configurator, parent, extendable, row.Id, type)
{
    Start(*this, row.DisplayData);
}

SpecialGuiElement* BitmapActionButton::Instanciator(
    SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
    const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row, SpecialEntryType type)
{
    return new BitmapActionButton(window, configurator, parent, true, row, type);
}

void BitmapActionButton::ApplyParameters()
{
    // The icon comes when decoded: the button never waits for it.
    const int32_t iconId = static_cast<int32_t>(parameters.iconId);
    // GetIconLater returns a bitmap to show at once and hands the real icon to the lambda later.
    // The captured id guards against late arrivals: if icon 5 is requested and 9 is then chosen,
    // the lambda for 5 finds 9 in the parameters and drops its icon, so the newer choice stays.
    SetBitmap(IconManager::GetIconLater(iconId, *this, [this, iconId](const wxBitmap& icon) {
        if (static_cast<int32_t>(parameters.iconId) == iconId)
            SetBitmap(icon);
    }));
}

}  // namespace ConfigurableWindow
