#include "ConfigurableWindow/src/Element/Gui/TableLinks/ZeroOrOneToXEntryChoiceBase.h"

#include <memory>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/LocalCacheReadScope.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/Element/ConfigurableString.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/ChoiceItems.h"

namespace ConfigurableWindow {

ZeroOrOneToXEntryChoiceBase::ZeroOrOneToXEntryChoiceBase(
    SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
    const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row, TableId own, TableId target,
    TableLinkEntryType type, bool optional, bool fixed, const DbId& fixedId)
    : ZeroOrOneToXEntryBase(window, configurator, parent, row, own, target, type, optional, fixed, fixedId),
      wxChoice(parent->GetWindowPtrForChildren(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxArrayString(), 0),
      databaseCallback(CallbackHandler::INVALID_CALLBACK_ID), callbackRegistered(false),
      callbackTable(TableId::From(0))
{
    Bind(wxEVT_CHOICE, &ZeroOrOneToXEntryChoiceBase::OnChoice, this);
    if (fixed)
        Hide();
}

ZeroOrOneToXEntryChoiceBase::~ZeroOrOneToXEntryChoiceBase()
{
    if (callbackRegistered)
        ConfigurableWindowDataAccess::UnregisterClassCallback(callbackTable, databaseCallback);
}

wxWindow* ZeroOrOneToXEntryChoiceBase::GetWindowPtrForParent()
{
    return fixedTarget ? nullptr : this;
}

// --- stored section ------------------------------------------------------------------------------

ZeroOrOneToXEntryChoiceBase::StringEntries_t ZeroOrOneToXEntryChoiceBase::LoadConfigurationInternal(const Buffer& buffer)
{
    if (buffer.GetRemainingReadSize() == 0)
        return StringEntries_t();
    try {
        uint32_t version = 0;
        buffer >> version;
        if (version != CONFIGURATION_VERSION)
            return StringEntries_t();
        StringEntries_t entries;
        entries.Deserialise(buffer);
        return entries;
    } catch (const Buffer::InvalidIndex&) {
    } catch (const DeserialiseError&) {
    }
    return StringEntries_t();
}

void ZeroOrOneToXEntryChoiceBase::OnLoadConfiguration(const Buffer& buffer)
{
    displayConfiguration = LoadConfigurationInternal(buffer);
    Reconfigure();
}

void ZeroOrOneToXEntryChoiceBase::OnSaveConfiguration(Buffer& buffer)
{
    buffer << CONFIGURATION_VERSION;
    displayConfiguration.Serialise(buffer);
}

void ZeroOrOneToXEntryChoiceBase::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters)
{
    if (fixedTarget)
        return;
    parameters.AddElement(ViewConfigurator::ParameterEntry_t::ConfigurableString(
        TranslatedString("Valeur affichee"), displayConfiguration, targetTable,
        MyArray<FieldSelector::AdditionalTableInfo_t>()));
}

void ZeroOrOneToXEntryChoiceBase::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    if (fixedTarget)
        return;
    if (index == 0)
        displayConfiguration = value.stringEntries;
    --index;
}

// --- the list ------------------------------------------------------------------------------------

void ZeroOrOneToXEntryChoiceBase::ChangeTrampoline(void* data, void* self)
{
    static_cast<ZeroOrOneToXEntryChoiceBase*>(self)->OnDatabaseChangeCallback(data, nullptr);
}

void ZeroOrOneToXEntryChoiceBase::OnDatabaseChangeCallback(void* data, void* userData)
{
    (void)data;
    (void)userData;
    Reconfigure();
}

void ZeroOrOneToXEntryChoiceBase::Reconfigure()
{
    if (callbackRegistered)
        ConfigurableWindowDataAccess::UnregisterClassCallback(callbackTable, databaseCallback);
    databaseCallback = ConfigurableWindowDataAccess::RegisterClassCallback(targetTable, &ChangeTrampoline, this);
    callbackRegistered = true;
    callbackTable = targetTable;

    const Buffer configuration = ConfigurableStringConfiguration::SerialiseConfiguration(displayConfiguration);
    MyArray<MyString> labels;
    MyArray<DbId> identities;
    MyArray<TableId> parentTables;
    if (optionalLink)
        parentTables.AddElement(targetTable);
    {
        // The search and every read share one transaction; one handler and one string walk the
        // records, moved to each target as a window moves to another record.
        const LocalCacheReadScope reading;
        const MyArray<MyArray<MyString>> found = SearchCriterions(targetTable).PerformSearch(true);
        labels = MyArray<MyString>(found.GetSize() + 1);
        identities = MyArray<DbId>(found.GetSize() + 1);
        std::unique_ptr<ConfigurableWindowDataHandler> handler;
        std::unique_ptr<ConfigurableWindowDataHandlerHelper> helper;
        std::unique_ptr<ConfigurableString> label;
        for (uint32_t i = 0; i < found.GetSize(); ++i) {
            const DbId id = SearchCriterions::ExtractID(found.GetElement(i).GetElement(0));
            if (handler == nullptr) {
                handler = std::make_unique<ConfigurableWindowDataHandler>(
                    targetTable, id, false, MyArray<TableRelation::LinkedTableInfo_t>(), nullptr,
                    Callback<ConfigurableWindowDataHandler::AddCallbackData_t>(),
                    Callback<ConfigurableWindowDataHandler::AddCallbackData_t>(),
                    MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>());
                helper = std::make_unique<ConfigurableWindowDataHandlerHelper>(*handler, RelationPath(), targetTable,
                                                                               false);
                label = std::make_unique<ConfigurableString>(configuration, nullptr, helper.get(), parentTables,
                                                             Callback<MyString>());
            } else {
                handler->ChangeEntry(id, MyArray<TableRelation::LinkedTableInfo_t>());
            }
            MyArray<ConfigurableString::ParentTableInfo_t> parents;
            if (optionalLink)
                parents.AddElement({targetTable, id});
            labels.AddElement(label->GetValue(false, parents));
            identities.AddElement(id);
        }
        // The string leaves the handler before the handler goes.
        label.reset();
    }

    listIdentities = MyArray<DbId>(identities.GetSize() + 1);
    wxArrayString texts;
    int selected = 0;
    bool matched = false;
    if (optionalLink) {
        texts.Add(wxString(TranslatedString("N/A")));
        listIdentities.AddElement(DbId(DbId::INVALID_ID));
        matched = currentTarget == DbId::INVALID_ID;
    }
    const MyArray<uint32_t> order = labels.SortingMatrix();
    for (uint32_t k = 0; k < order.GetSize(); ++k) {
        const uint32_t i = order.GetElement(k);
        if (!matched && identities.GetElement(i) == currentTarget) {
            selected = static_cast<int>(listIdentities.GetSize());
            matched = true;
        }
        texts.Add(wxString(labels.GetElement(i)));
        listIdentities.AddElement(identities.GetElement(i));
    }
    SetChoiceItems(*this, texts);
    if (listIdentities.GetSize() == 0) {
        // Nothing to choose from: no partner, and nothing to tell the entry.
        if (!(currentTarget == DbId::INVALID_ID))
            ChangeTargetWindow(DbId(DbId::INVALID_ID));
        return;
    }
    if (matched) {
        SetSelection(selected);
        return;
    }
    FallBack();
}

bool ZeroOrOneToXEntryChoiceBase::OwnRecordIsStored()
{
    if (!HasRecords() || !ownerWindow->TableIsCurrentlyAvailable(GetHandledRelationPath(), ownTable))
        return false;
    return IsStored(CurrentRecord());
}

void ZeroOrOneToXEntryChoiceBase::FallBack()
{
    if (viewConfigurator != nullptr || listIdentities.GetSize() == 0)
        return;
    if (OwnRecordIsStored()) {
        SetSelection(wxNOT_FOUND);
        return;
    }
    SetSelection(0);
    const DbId first = listIdentities.GetElement(0);
    if (first == currentTarget)
        return;
    OnTargetWindowChanged(ChangeTargetWindow(first));
}

void ZeroOrOneToXEntryChoiceBase::OnChoice(wxCommandEvent& event)
{
    if (viewConfigurator != nullptr)
        return;
    const int index = event.GetInt();
    if (index < 0 || static_cast<uint32_t>(index) >= listIdentities.GetSize())
        return;
    const DbId picked = listIdentities.GetElement(static_cast<uint32_t>(index));
    if (picked == currentTarget)
        return;
    OnTargetWindowChanged(ChangeTargetWindow(picked));
}

void ZeroOrOneToXEntryChoiceBase::OnChangeTargetWindowDisplay(const DbId& target)
{
    for (uint32_t i = 0; i < listIdentities.GetSize(); ++i) {
        if (listIdentities.GetElement(i) == target) {
            SetSelection(static_cast<int>(i));
            return;
        }
    }
    FallBack();
}

}  // namespace ConfigurableWindow
