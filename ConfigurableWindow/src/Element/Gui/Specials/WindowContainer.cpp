/*
 * Hosts a second configured window inside a panel of the owner window and relays the owner's
 * element operations to it. A stored blob names the window type and the relation path; the
 * instanciator asks for them when the row holds none, and the constructor then parses the blob,
 * registers the type with the owner and builds the embedded window, in that order. Nearly all
 * later calls are thin relays that do nothing, or give a neutral answer, when the panel stayed
 * empty. Change notifications are first translated from the owner's path to the embedded window's
 * path. MakeConfiguration and ParseConfiguration are a pair and must agree on the layout.
 */
#include "ConfigurableWindow/src/Element/Gui/Specials/WindowContainer.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Configurator/Choosers.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

// The cast goes through the Serialisable base, so the bytes are written as one serialised object
// that ReadNestedSection can take back with the matching Deserialise.
void WriteNestedSection(Buffer& target, const Buffer& bytes)
{
    static_cast<const Serialisable&>(bytes).Serialise(target);
}

// Takes one nested section and moves the read position of `source` past it, despite the const
// reference: two calls in a row give the own section, then the common one. A cut source makes it
// raise, so both callers catch InvalidIndex and DeserialiseError.
Buffer ReadNestedSection(const Buffer& source)
{
    Buffer bytes(100u);
    static_cast<Serialisable&>(bytes).Deserialise(source);
    return bytes;
}

// Version, target, path: ParseConfiguration reads them back in exactly this order, and
// IsConfigured relies on the version coming first. A change of layout needs a new VERSION, or old
// blobs would be read with the wrong fields.
Buffer OwnSection(const WindowId& target, const RelationPath& path)
{
    Buffer own(100u);
    own << WindowContainer::VERSION << target.Val();
    static_cast<const Serialisable&>(path).Serialise(own);
    return own;
}

// Whether the blob starts with an own section of the current version.
bool IsConfigured(const Buffer& blob)
{
    // An empty blob counts as not configured, without attempting a read.
    if (blob.GetSize() == 0)
        return false;
    try {
        blob.ResetSeekPosition();
        // Only the version is looked at here; the target, the path and the common section are left
        // to ParseConfiguration.
        const Buffer own = ReadNestedSection(blob);
        uint32_t version = 0;
        own >> version;
        blob.ResetSeekPosition();
        return version == WindowContainer::VERSION;
    } catch (const Buffer::InvalidIndex&) {
    } catch (const DeserialiseError&) {
    }
    // Reached after a failed read, which may have stopped anywhere in the blob; the next reader
    // must start from the beginning.
    blob.ResetSeekPosition();
    return false;
}

}  // namespace

WindowContainer::WindowContainer(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                                 bool extendable,
                                 const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                                 SpecialEntryType type)
    : wxPanel(parent->GetWindowPtrForChildren(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxNO_BORDER, wxPanelNameStr),
      SpecialGuiElement(window, configurator, parent, extendable, row.Id, type, Configuration::INVALID_TABLE_ID),
      configuration(ParseConfiguration(row.DisplayData))
{
    // ParseConfiguration has already rewound this common section; for an unreadable blob it is an
    // empty buffer.
    LoadConfiguration(configuration.elementConfiguration);
    const auto types = ConfigurableWindowWindowTypeAccess::GetByWindowId(configuration.targetWindow);
    if (types.GetSize() == 0)
        return;
    ConfigurableWindow* owner = window->GetConfigurableWindow();
    const WindowId target = types.GetElement(0).WindowId;
    // The registration comes before GetInstance because building the embedded window may in turn
    // build containers, and these must find the type already taken. On refusal nothing has been
    // created yet, so returning leaves a plain empty panel.
    if (owner == nullptr || !owner->RegisterSpawnedConfigurableWindow(target))
        return;
    // Both fields are kept so that Unregister gives back exactly the id that was accepted. They
    // stay set even if GetInstance returns null, since the registration is held either way.
    registered = true;
    registeredWindow = target;

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The owner and the container's path tie the new window to the owner's record; the ids passed
    // are all NEW_ID, so no stored record is named here.
    embeddedWindow = ConfigurableWindow::GetInstance(
        owner->GetTopLevelWindow(), false, this, registeredWindow, nullptr, DbId(DbId::NEW_ID), false,
        DbId(DbId::NEW_ID), DbId(DbId::NEW_ID), MyArray<TableRelation::LinkedTableInfo_t>(),
        ConfigurableWindow::AddCallback_t(), ConfigurableWindow::AddCallback_t(), owner,
        configuration.handledWindowRelationPath, MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
    // Proportion 1 with wxEXPAND makes the embedded window fill the panel in both directions.
    // Without a window the sizer simply stays empty.
    if (embeddedWindow != nullptr)
        sizer->Add(embeddedWindow, 1, wxEXPAND, 0);
    // From here the panel owns the sizer and deletes it.
    SetSizer(sizer);
    sizer->Layout();
    sizer->Fit(this);
}

// This body runs before the wxPanel base destroys the child windows, so the type is unregistered
// while the embedded window still exists. The embedded window must not be deleted here, as the
// panel does that.
WindowContainer::~WindowContainer()
{
    Unregister();
}

// Called by DetachFromParent and again by the destructor; the flag lets only the first call reach
// the owner.
void WindowContainer::Unregister()
{
    if (!registered)
        return;
    // Cleared before the call, so that a raised exception does not lead to a second attempt from
    // the destructor.
    registered = false;
    try {
        if (ConfigurableWindow* owner = window->GetConfigurableWindow())
            owner->UnregisterSpawnedConfigurableWindow(registeredWindow);
    } catch (const MyException&) {
        // The owner lost its data handler first: nothing is left to unregister from.
    }
}

SpecialGuiElement* WindowContainer::Instanciator(
    SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
    const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row, SpecialEntryType type)
{
    CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t copy = row;
    // A row that is already configured skips every dialog and goes straight to construction.
    if (!IsConfigured(copy.DisplayData)) {
        const MyString title(TranslatedString("Ajout d'un conteneur de fenetre"));
        const MyArray<TableRelation::TableInfo_t> linked = Choosers::LinkedTables(window->GetMainTableId());
        const auto all = ConfigurableWindowWindowTypeAccess::GetAll();
        MyArray<ConfigurableWindowWindowTypeAccess::GetAllResult_t> candidates;
        for (uint32_t i = 0; i < all.GetSize(); ++i) {
            // Inside this loop `type` is a window type row and hides the SpecialEntryType
            // parameter, which the final return uses.
            const auto& type = all.GetElement(i);
            // A search window is offered only search types, and a record window only the others.
            if (type.IsForSearch.GetValue() != window->GetIsForSearch())
                continue;
            // Keeping only types with at least one path is what guarantees that `paths` below is
            // never empty.
            if (Choosers::PathsTo(linked, type.MainTableId).GetSize() != 0)
                candidates.AddElement(type);
        }
        if (candidates.GetSize() == 0) {
            wxMessageDialog box(window->GetWindowPtrForChildren(),
                                wxString(KYL_GET_TRANSLATION("Il n'y a aucune fenetre a ajouter !")), wxString(title),
                                wxOK);
            box.ShowModal();
            return nullptr;
        }
        // The texts are built in the order of `candidates`, so the returned row is directly an
        // index into it; a negative value means that nothing was chosen.
        const int chosen =
            Choosers::ChooseRow(window->GetWindowPtrForChildren(),
                                TranslatedString("Veuillez choisir la fenetre a ajouter :"), title,
                                Choosers::TextsOf(candidates, [](const auto& type) { return type.Name; }));
        if (chosen < 0)
            return nullptr;
        const auto& target = candidates.GetElement(static_cast<uint32_t>(chosen));
        const MyArray<RelationPath> paths = Choosers::PathsTo(linked, target.MainTableId);
        uint32_t path = 0;
        // A single path is taken without asking, as index 0. With three paths, picking the second
        // row gives index 1.
        if (paths.GetSize() > 1) {
            const int picked = Choosers::ChooseRow(
                window->GetWindowPtrForChildren(), TranslatedString("Veuillez selectionner le chemin d'acces :"),
                title, Choosers::TextsOf(paths, [](const RelationPath& p) { return TableRelation::GetPathDisplayName(p); }));
            if (picked < 0)
                return nullptr;
            path = static_cast<uint32_t>(picked);
        }
        // The common section starts empty for a new element. The constructor parses this blob
        // again, so a fresh element and a stored one follow the same route.
        copy.DisplayData = MakeConfiguration(target.WindowId, paths.GetElement(path), Buffer(100u));
    }
    return new WindowContainer(window, configurator, parent, true, copy, type);
}

Buffer WindowContainer::MakeConfiguration(const WindowId& target, const RelationPath& path, const Buffer& common)
{
    Buffer blob(100u);
    WriteNestedSection(blob, OwnSection(target, path));
    WriteNestedSection(blob, common);
    return blob;
}

// Gives either a complete configuration or the invalid one, never a mixture, and leaves `buffer`
// rewound in both cases.
WindowContainer::Configuration_t WindowContainer::ParseConfiguration(const Buffer& buffer)
{
    Configuration_t parsed;
    try {
        buffer.ResetSeekPosition();
        const Buffer own = ReadNestedSection(buffer);
        // Both sections are read before the version is checked, so a cut common section makes the
        // whole blob invalid even when the own section is intact.
        const Buffer common = ReadNestedSection(buffer);
        uint32_t version = 0;
        own >> version;
        if (version == VERSION) {
            int32_t target = 0;
            own >> target;
            static_cast<Serialisable&>(parsed.handledWindowRelationPath).Deserialise(own);
            parsed.targetWindow = WindowId::From(target);
            parsed.elementConfiguration = common;
            parsed.elementConfiguration.ResetSeekPosition();
            buffer.ResetSeekPosition();
            return parsed;
        }
    } catch (const Buffer::InvalidIndex&) {
    } catch (const DeserialiseError&) {
    }
    // A different version and both caught exceptions end up here. A new object is filled because
    // `parsed` may already hold a partly read path.
    buffer.ResetSeekPosition();
    Configuration_t invalid;
    invalid.targetWindow = Configuration::INVALID_WINDOW_ID;
    invalid.handledWindowRelationPath = RelationPath::INVALID_RELATION_PATH;
    return invalid;
}

void WindowContainer::OnSaveConfiguration(Buffer& buffer)
{
    // `buffer` is both input and output: the new blob is complete before the assignment replaces
    // the old content. The target comes from the parsed configuration, not from the registration,
    // so a container whose type was refused still keeps its target when saved.
    buffer = MakeConfiguration(configuration.targetWindow, configuration.handledWindowRelationPath, buffer);
}

MyString WindowContainer::GetDefaultName()
{
    return TranslatedString("Conteneur de fenetre");
}

void WindowContainer::HtmlGenerator(const HtmlGeneratorSpecialGuiElementData_t& data,
                                    HtmlGeneratorGeneratedData_t& generated)
{
    const Configuration_t parsed = ParseConfiguration(data.configuration);
    generated.elementConfiguration = Element::ParseElementConfiguration(parsed.elementConfiguration);
    generated.json << MyString("{\"type\":\"window-container\",\"target_window\":%d,\"element\":%s,\"config\":"
                               "{\"handled_window_relation_path\":%s},\"children\":[",
                               parsed.targetWindow.Val(),
                               HtmlGeneratorGeneratedData_t::ConvertToJson(generated.elementConfiguration).GetCString(),
                               HtmlGeneratorGeneratedData_t::ConvertToJson(parsed.handledWindowRelationPath).GetCString());
    HtmlGeneratorGlobalData_t& global = generated.globalData;
    const RelationPath kept = global.relationPath;
    // The global data is shared with the caller, so the path is extended only while the embedded
    // type is described. With a current path of [3] and a container path of [5, 2], the embedded
    // elements are described under [3, 5, 2].
    global.relationPath = kept + parsed.handledWindowRelationPath;
    // A target the database does not hold (an unreadable blob names none) is an empty pane.
    if (ConfigurableWindowWindowTypeAccess::GetByWindowId(parsed.targetWindow).GetSize() != 0) {
        // Has its own output but the same global data. Only its HTML is taken over below; its JSON
        // is dropped, which is why the children list stays empty.
        HtmlGeneratorGeneratedData_t embedded(global);
        try {
            SelectedEntryWindow::GenerateHtml(parsed.targetWindow, embedded);
        } catch (...) {
            // The caller's elements would otherwise be described under the container's path if the
            // exception is handled further up.
            global.relationPath = kept;
            throw;
        }
        generated.html << embedded.html;
    }
    generated.json << MyString("]}");
    global.relationPath = kept;
}

// Strips the container's path from the front, element by element. With a container path of [4, 7],
// [4, 7, 9] gives [9], [4, 7] gives the empty path (the embedded record itself), and [4] or [5, 7]
// give the invalid path. An empty container path returns the input unchanged.
RelationPath WindowContainer::ToEmbeddedRelationPath(const RelationPath& path) const
{
    RelationPath rest = path;
    const RelationPath& own = configuration.handledWindowRelationPath;
    for (uint32_t i = 0; i < own.GetNbElements(); ++i) {
        // The emptiness test must come first, since GetElement(0) needs an element. Index 0 is
        // right on each pass because matched elements are removed from the front.
        if (rest.GetNbElements() == 0 || rest.GetElement(0) != own.GetElement(i))
            return RelationPath::INVALID_RELATION_PATH;
        rest.RemoveFirst();
    }
    return rest;
}

SelectedEntryWindow* WindowContainer::EmbeddedRoot() const
{
    return embeddedWindow != nullptr ? embeddedWindow->GetSelectedEntryWindow() : nullptr;
}

// Also covers the null test, so the callers use EmbeddedRoot() without checking it again.
bool WindowContainer::ForwardsOneToMany() const
{
    return EmbeddedRoot() != nullptr && configuration.handledWindowRelationPath.GetNbElements() == 0;
}

bool WindowContainer::OneToManyFromSelectorIsHandled(RelationId relation)
{
    return ForwardsOneToMany() && EmbeddedRoot()->OneToManyFromSelectorIsHandled(relation);
}

bool WindowContainer::OneToManyFromSelectorIsModified()
{
    return ForwardsOneToMany() && EmbeddedRoot()->OneToManyFromSelectorIsModified();
}

void WindowContainer::ResetOneToManyFromSelector(MyArray<RelationId>& relations,
                                                 const TableRelation::LinkedTablesInfo_t& info)
{
    if (ForwardsOneToMany())
        EmbeddedRoot()->ResetOneToManyFromSelector(relations, info);
}

bool WindowContainer::CanSaveOneToManyFromSelector(bool flag)
{
    // True when nothing is forwarded: a container with nothing to check must not block the owner's
    // save.
    return !ForwardsOneToMany() || EmbeddedRoot()->CanSaveOneToManyFromSelector(flag);
}

bool WindowContainer::ConfirmsShownTexts(bool quiet)
{
    // Whatever its path, the embedded window writes through the owner's data handler: the
    // owner's save writes its record too, so its texts are asked as the owner's own.
    SelectedEntryWindow* root = EmbeddedRoot();
    return root == nullptr || root->ConfirmsShownTexts(quiet);
}

void WindowContainer::SaveOneToManyFromSelector()
{
    if (ForwardsOneToMany())
        EmbeddedRoot()->SaveOneToManyFromSelector();
}

void WindowContainer::KeepOneToManyFromSelector()
{
    if (ForwardsOneToMany())
        EmbeddedRoot()->KeepOneToManyFromSelector();
}

void WindowContainer::RestoreOneToManyFromSelector()
{
    if (ForwardsOneToMany())
        EmbeddedRoot()->RestoreOneToManyFromSelector();
}

void WindowContainer::TakeStoredOneToManyFromSelector()
{
    if (ForwardsOneToMany())
        EmbeddedRoot()->TakeStoredOneToManyFromSelector();
}

void WindowContainer::CheckReadOnly(bool readOnly)
{
    if (embeddedWindow != nullptr)
        embeddedWindow->CheckReadOnly(readOnly);
}

void WindowContainer::DetachFromParent()
{
    // Ends the registration now instead of waiting for the destructor, whose own call then does
    // nothing.
    Unregister();
    if (SelectedEntryWindow* root = EmbeddedRoot())
        root->DetachFromParent();
}

bool WindowContainer::OnCheckSelectorChange()
{
    return embeddedWindow != nullptr && embeddedWindow->CheckSelectorChange();
}

bool WindowContainer::OnHasSelectorToChange(const RelationPath& path, TableId table, DbStorageType storage,
                                            SubTableId subTable, SubTableIndex index)
{
    return embeddedWindow != nullptr && embeddedWindow->HasSelectorToChange(path, table, storage, subTable, index);
}

bool WindowContainer::GetTableEntry(const TableId& table, DbId& entry)
{
    SelectedEntryWindow* root = EmbeddedRoot();
    // Without an embedded root the answer is false and `entry` is left untouched.
    return root != nullptr && root->GetTableEntry(table, entry);
}

void WindowContainer::OnCreationPre()
{
    if (SelectedEntryWindow* root = EmbeddedRoot())
        root->CreationPre();
}

void WindowContainer::OnCreationPost()
{
    if (SelectedEntryWindow* root = EmbeddedRoot())
        root->CreationPost();
}

void WindowContainer::OnActionTriggered(const ActionHandlerId& action, const Buffer& data)
{
    if (SelectedEntryWindow* root = EmbeddedRoot())
        root->OnActionTriggered(action, data);
}

void WindowContainer::OnTopLevelWindowInitialised()
{
    if (SelectedEntryWindow* root = EmbeddedRoot())
        root->OnTopLevelWindowInitialised();
}

void WindowContainer::AppendExistingConfigurableWindows(MyArray<ConfigurableWindow*>& windows)
{
    if (embeddedWindow != nullptr)
        embeddedWindow->AppendExistingConfigurableWindows(windows);
}

void WindowContainer::Cleanup()
{
    if (embeddedWindow != nullptr)
        embeddedWindow->Cleanup();
}

void WindowContainer::AutoSelectDisplayedElement(const TableId& table, DbId& entry)
{
    if (SelectedEntryWindow* root = EmbeddedRoot())
        root->AutoSelectDisplayedElement(table, entry);
}

void WindowContainer::ForceDefaultValues()
{
    if (SelectedEntryWindow* root = EmbeddedRoot())
        root->ForceDefaultValues();
}

void WindowContainer::GetMultipleSelection(const TableId& table, MyArray<DbId>& selection) const
{
    if (SelectedEntryWindow* root = EmbeddedRoot())
        root->GetMultipleSelection(table, selection);
}

void WindowContainer::OnListResultRefreshed(const MyArray<MyArray<MyString>>& rows)
{
    if (embeddedWindow != nullptr)
        embeddedWindow->OnListResultRefreshed(rows);
}

void WindowContainer::AppendSearchResultFilter(const TableId& table, const TableId& sourceTable,
                                               const RelationPath& path, const DbId& id)
{
    if (SelectedEntryWindow* root = EmbeddedRoot())
        root->AppendSearchResultFilter(table, sourceTable, path, id);
}

void WindowContainer::OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath&)
{
    if (SelectedEntryWindow* root = EmbeddedRoot())
        root->GetSearchCriterions(criterions, configuration.handledWindowRelationPath);
}

void WindowContainer::ChangeEntry(const RelationPath& path, TableId table)
{
    SelectedEntryWindow* root = EmbeddedRoot();
    if (root == nullptr)
        return;
    const RelationPath converted = ToEmbeddedRelationPath(path);
    // Compared with the invalid path rather than tested for emptiness, because an empty result is
    // a valid one: the change concerns the embedded window's own record. Changes on paths outside
    // the container are dropped.
    if (converted != RelationPath::INVALID_RELATION_PATH)
        root->OnTriggerChangeEntry(converted, table);
}

void WindowContainer::OnElementChanged(const RelationPath& path, TableId table, DbStorageType storage,
                                       SubTableId subTable, SubTableIndex index)
{
    SelectedEntryWindow* root = EmbeddedRoot();
    if (root == nullptr)
        return;
    const RelationPath converted = ToEmbeddedRelationPath(path);
    // Only the path depends on where the change is seen from; the table, storage and sub-table
    // values identify the element itself and pass through unchanged.
    if (converted != RelationPath::INVALID_RELATION_PATH)
        root->OnTriggerElementChange(converted, table, storage, subTable, index);
}

}  // namespace ConfigurableWindow
