#pragma once

#include <cstdint>

#include <wx/panel.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/RelationPath.h"

class ConfigurableWindowDataAccess;

namespace ConfigurableWindow {

class SelectedEntryWindow;
class ViewConfigurator;
class SizerElement;
class NormalGuiElement;
class SpecialGuiElement;
class TableLinkElement;
struct HtmlGeneratorGuiElementData_t;
struct HtmlGeneratorSizerElementData_t;
struct HtmlGeneratorSpecialGuiElementData_t;
struct HtmlGeneratorTableLinkElementData_t;
class HtmlGeneratorGeneratedData_t;

// A configured window shown on a record. Beside the window itself, the class holds the
// process-wide registry of element kinds: for each kind code of the four definition tables the
// function that builds its element, the one that describes it as HTML and JSON, and the label
// designers see. The window's own operations are virtual so that hosts and tests can derive.
// GUI thread only.
class ConfigurableWindow : public wxPanel {
public:
    // The edit notification of a window: the records concerned and a payload.
    struct EditData_t {
        MyArray<DbId> ids;
        Buffer data;
    };

    using GuiInstanciator_t = NormalGuiElement* (*)(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                    SizerElement* parent,
                                                    const CacheConfigurableWindowGUIEntryAccess::GetBySizerResult_t& row);
    using SizerInstanciator_t = SizerElement* (*)(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                  SizerElement* parent,
                                                  const ConfigurableWindowGUISizerAccess::GetByWindowAndParentResult_t& row,
                                                  SizerType type);
    using SpecialGuiInstanciator_t =
        SpecialGuiElement* (*)(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                               const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                               SpecialEntryType type);
    using TableLinkInstanciator_t =
        TableLinkElement* (*)(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                              const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                              TableLinkEntryType type);
    using GuiHtmlGenerator_t = void (*)(const HtmlGeneratorGuiElementData_t& data,
                                        HtmlGeneratorGeneratedData_t& generated);
    using SizerHtmlGenerator_t = void (*)(const HtmlGeneratorSizerElementData_t& data,
                                          HtmlGeneratorGeneratedData_t& generated);
    using SpecialGuiHtmlGenerator_t = void (*)(const HtmlGeneratorSpecialGuiElementData_t& data,
                                               HtmlGeneratorGeneratedData_t& generated);
    using TableLinkHtmlGenerator_t = void (*)(const HtmlGeneratorTableLinkElementData_t& data,
                                              HtmlGeneratorGeneratedData_t& generated);

    struct NormalGuiEntry_t {
        MyString label;
        NormalEntryType type;
    };
    struct SizerElementEntry_t {
        MyString label;
        SizerType type;
    };
    struct SpecialGuiElementEntry_t {
        MyString label;
        SpecialEntryType type;
    };
    struct TypeEntry_t {
        WindowId id;
        MyString name;
    };
    struct WindowEntry_t {
        DbId id;  // DbId::NEW_ID
        MyString name;
    };

    class Builder;

    // A window not yet shown; tests and hosts create the toolkit panel themselves.
    ConfigurableWindow() = default;
    ~ConfigurableWindow() override;

    // Asks the window's data handler to report changes of those fields' values; the element
    // tree hears them as OnElementChanged through its root. Does nothing in this least window.
    virtual void RegisterMonitoredFields(const RelationPath& path, TableId table, DbStorageType storage,
                                         SubTableId subTable);

    // The record the window holds for `table` on `path`. The least window holds none: it raises
    // MyDictionary's NotFound ("Get"), as a missing path or table does.
    virtual ConfigurableWindowDataAccess& GetDataAccessor(const RelationPath& path, TableId table);
    // The selector chooses again; true when the window moved to another view. False here.
    virtual bool CheckSelectorChange() { return false; }

    // Rebuilds every open configurable window from its stored definition, after the
    // configuration changed (icons, menus, windows). With no window open it does nothing.
    // GUI thread only.
    // Walks the root windows by index, reading the count before each step (a reload may open
    // or close root windows), and reloads each.
    static void ReloadAll();

    // Rebuilds this window from its stored definition. Does nothing in this least window.
    virtual void Reload();

    // Whether records can be stored through this window: false without a main table or with a
    // virtual one, and always false in this least window, which has no main table.
    virtual bool CanStoreData() const { return false; }
    // The relation paths by which the window reaches `table` from its main table (the empty
    // path stands for the main table itself); none in this least window, which has no graph.
    virtual MyArray<RelationPath> GetPossibleRelationPaths(TableId table);
    // Appends this window, then the windows nested in its element tree (none in this least
    // window).
    virtual void AppendExistingConfigurableWindows(MyArray<ConfigurableWindow*>& windows);

    // --- the registry of element kinds -------------------------------------------------------
    // A kind code registered twice raises MyDictionary's AlreadyExists at the first insert and
    // keeps the first registration. The built-in kinds (BuiltInElementKinds) are registered
    // when the registry is first used, with their labels translated then: the catalogue must
    // be in place before.
    static void RegisterNormalGuiHandler(NormalEntryType type, const MyArray<FieldType>& fieldTypes,
                                         const MyArray<FieldType>& searchFieldTypes, const MyString& label,
                                         GuiInstanciator_t instanciator, GuiHtmlGenerator_t generator);
    static void RegisterSizerHandler(SizerType type, const MyString& label, SizerInstanciator_t instanciator,
                                     SizerHtmlGenerator_t generator);
    static void RegisterSpecialGuiHandler(SpecialEntryType type, MyArray<TableId> tables, const MyString& label,
                                          SpecialGuiInstanciator_t instanciator, SpecialGuiHtmlGenerator_t generator,
                                          bool forAllTables);
    static void RegisterTableLinkHandler(TableLinkEntryType type, TableLinkInstanciator_t instanciator,
                                         TableLinkHtmlGenerator_t generator);

    // Null for an unregistered kind, except sizers: an unregistered sizer kind, or one
    // registered with a null instanciator, gets the box sizer's instanciator.
    static GuiInstanciator_t GetGuiInstanciator(NormalEntryType type);
    static SizerInstanciator_t GetSizerInstanciator(SizerType type);
    static SpecialGuiInstanciator_t GetSpecialGuiInstanciator(SpecialEntryType type);
    static TableLinkInstanciator_t GetTableLinkInstanciator(TableLinkEntryType type);
    static GuiHtmlGenerator_t GetGuiHtmlGenerator(NormalEntryType type);
    static SizerHtmlGenerator_t GetSizerHtmlGenerator(SizerType type);
    static SpecialGuiHtmlGenerator_t GetSpecialGuiHtmlGenerator(SpecialEntryType type);
    static TableLinkHtmlGenerator_t GetTableLinkHtmlGenerator(TableLinkEntryType type);

    // Registration order; field types compare without their save-history flag.
    static MyArray<NormalGuiEntry_t> GetRegisteredNormalEntriesForFieldType(const FieldType& type, bool forSearch);
    // The table's kinds, then those for every table, each in registration order.
    static MyArray<SpecialGuiElementEntry_t> GetRegisteredSpecialEntriesForTable(const TableId& table);
    // Newest registration first.
    static MyArray<SizerElementEntry_t> GetAllRegisteredSizerEntries();

    // For plug-ins: every window type, in the facade's order; every view of one window type,
    // named from its stored configuration.
    static MyArray<TypeEntry_t> GetAllTypes();
    static MyArray<WindowEntry_t> GetAllEntries(const WindowId& window);

protected:
    // The root windows that exist now (not owned). A window listed is taken off when it is
    // destroyed, so the list never holds a dangling pointer.
    static void AddRootWindow(ConfigurableWindow* window);
    static void RemoveRootWindow(ConfigurableWindow* window);

private:
    static Builder& GetInstance();
};

}  // namespace ConfigurableWindow
