#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Configurator/GridCellFieldsSelector.h"
#include "ConfigurableWindow/src/Configurator/ViewConfigurator.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ListResultBaseElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ListResultInterface.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

class wxBookCtrlEvent;
class wxBoxSizer;
class wxButton;
class wxCommandEvent;
class wxNotebook;
class wxWindow;

namespace ConfigurableWindow {

struct HtmlGeneratorTableLinkElementData_t;
class HtmlGeneratorGeneratedData_t;

// The relation entry showing, inside a configured window, the records of a relation's target
// table linked to the window's record, as a plain list or (tabbed) a list under one tab per
// value of a category field, "Tous" first. Its buttons link a new or a chosen record, its menu
// opens a listed record or removes its link; none of them changes anything while read only.
// The list follows every change of the relation's links. GUI thread only.
class XToManyEntry : public ListResultInterface {
public:
    using StringEntries_t = MyArray<ConfigurableStringConfiguration::Entry_t>;

    // The section written after the list-result base's section; the older form lacks the two
    // button labels.
    static constexpr uint32_t PARAMETERS_VERSION = 0x1A119DCE;
    static constexpr uint32_t PARAMETERS_OLD_VERSION = 0x1A119DCD;

    // The entry's own settings for a relation from a source table (the shown record's) to a
    // target table (the listed records'). A new record chooses no window, shows no label,
    // allows and confirms nothing and has no category field. A plain value.
    struct Parameters_t {
        Parameters_t(const TableId& sourceTable, const TableId& targetTable);

        // Items 2 to 14 of the section after its version word (always PARAMETERS_VERSION),
        // then the category field's text form when `writeCategory` (the tabbed form).
        void Serialise(Buffer& target, bool writeCategory) const;

        // The entry's own rows, in walk order, as they stand now: the four target windows'
        // rows with the labels, confirmations and (when `tabbed`) the category field each
        // shown only while the setting governing it allows. The replacement confirmation is
        // offered only when `singleLink` (the relation allows one link per listed record).
        void AppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows, const TableId& sourceTable,
                              const TableId& targetTable, bool singleLink, bool tabbed) const;
        // Applies `value` when `index` falls on one of the rows AppendParameters gives for the
        // same settings, else lowers `index` by their number. Conditions are read as the walk
        // goes, so a flag just switched on steps over the rows it opens. True when the
        // category field took the value: `index` is then 0xFFFFFFFF and the caller rebuilds
        // its tabs.
        bool SetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value, bool singleLink,
                          bool tabbed);

        TargetWindow editTarget;
        TargetWindow addTarget;
        MyString addLabel;
        TargetWindow selectionTarget;
        MyString selectLabel;
        TargetWindow creationTarget;
        bool canSuppress = false;
        bool confirmSuppression = false;
        StringEntries_t suppressionTitle;
        StringEntries_t suppressionMessage;
        bool confirmReplacement = false;
        StringEntries_t replacementTitle;
        StringEntries_t replacementMessage;
        GridCellFieldsSelector::DatabaseValue_t categoryField;
    };

    // Reads the section from the read position of `source` (the category field's text form
    // only when `readCategory`). Never raises: an empty buffer, another version word, a section
    // cut short or damaged give the reset settings (no window chosen, labels "Ajouter" and
    // "Selectionner", nothing allowed or confirmed, and when `readCategory` a category field on
    // `targetTable` with no field).
    static Parameters_t ParseParameters(const Buffer& source, const TableId& sourceTable, const TableId& targetTable,
                                        bool readCategory);

    // Asks the designer which form a new entry takes (modal, on `parent`): true with `type` set
    // on OK, false with `type` unchanged on Cancel. GUI thread only.
    static bool SelectType(wxWindow* parent, TableLinkEntryType& type);

    // What the link step needs once a record was created or chosen, possibly after the entry
    // is gone. A plain value.
    struct AddCallback_t {
        RelationId relation = RelationId::From(0);
        bool handledOnFirstSide = true;
        DbId handledRecord = DbId(DbId::NEW_ID);
        bool singleLink = false;
        bool confirmReplacement = false;
        StringEntries_t replacementTitle;
        StringEntries_t replacementMessage;
        TableId targetTable = TableId::From(0);
        TableId sourceTable = TableId::From(0);
        int windowId = 0;  // the entry's panel, the question's parent when it still exists
    };

    // `flag` goes to the base. `showAdd` makes the add button; `singleLink` says a listed record
    // may be linked to one record only; `handledOnFirstSide` that the window's record is the
    // relation's Table1 end (else its Table2 end); `create` loads the row's settings and builds
    // the menu at once.
    XToManyEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent, bool flag,
                 const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row, bool showAdd,
                 RelationId relation, TableId sourceTable, TableId targetTable, bool tabbed, TableLinkEntryType type,
                 bool singleLink, bool handledOnFirstSide, bool create);
    ~XToManyEntry() override;

    // The plain and the tabbed entry of `row`'s relation, or null when the relation has no type
    // row.
    static TableLinkElement* InstanciateNormal(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                               SizerElement* parent,
                                               const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                               TableLinkEntryType type);
    static TableLinkElement* InstanciateTabbed(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                               SizerElement* parent,
                                               const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                               TableLinkEntryType type);
    // The entry's description in an exported form; none for a relation without a type row.
    static void HtmlGeneratorNormal(const HtmlGeneratorTableLinkElementData_t& data,
                                    HtmlGeneratorGeneratedData_t& generated);
    static void HtmlGeneratorTabbed(const HtmlGeneratorTableLinkElementData_t& data,
                                    HtmlGeneratorGeneratedData_t& generated);

    // The link step, after `row` was created or chosen: links it to the record's handled
    // record. For a single-link relation the row's other links are replaced, after the
    // replacement question when one is set (any answer but Yes changes nothing), removed and
    // written in one transaction (joining an open one), undone whole on failure. True once
    // the link is written.
    static bool OnAddCallback(const DbId& row, const AddCallback_t& record);
    // The form a target window's creation calls, with the new row.
    static void OnAddCallback(const ConfigurableWindowDataHandler::AddCallbackData_t& data, AddCallback_t& record);

    // --- element tree ------------------------------------------------------------------------
    // Follows the element's read-write status; enables the buttons when writable.
    void CheckReadOnly(bool readOnly) override;
    void ConfigureTabOrder(TabOrderTable_t& table) override;
    void OnGetSearchCriterions(SearchCriterions&, const RelationPath&) override {}
    // The relation's from-name.
    MyString GetDefaultName() override;
    using ListResultInterface::ChangeEntry;
    // Searches the linked records again.
    void ChangeEntry() override;

    // --- ListResultInterface ---------------------------------------------------------------
    // The target records linked to the handled record (on the current tab's value).
    MyArray<MyArray<MyString>> PerformSearch(SearchCriterions& criterions) override;
    // The link between the handled record and `entry`, or DbId::INVALID_ID.
    DbId GetRelationId(const DbId& entry) override;
    void OnItemSelected(const DbId& entry) override;
    // The list view (covariant with the base's result collection).
    ListResultBaseElement* GetListPtr() override { return list; }

    // --- after ListResultInterface's operations -------------------------------------------
    // Opens the edit target window on `entry` (read only while the entry is).
    virtual void EditItem(const DbId& entry);
    // Opens the add target window on a new record, linked by the link step once saved.
    virtual void AddItem();
    // Removes `link` by the relation's deletion rule (TableRelation::DeleteRelation).
    virtual void SuppressItem(const DbId& entry, const DbId& link);
    // A derived entry's menu entries, after the entry's own.
    virtual void OnAppendMenu(Menu& menu) { (void)menu; }

    // Builds the menu and shows the buttons as the settings say.
    void Create();
    void CheckNewButtonDisplay();
    void CheckSelectButtonDisplay();
    // Rebuilds the tabs from the category field's value list ("Tous" alone when the field is
    // not a valid table field) and shows "Tous".
    void ReconfigureTabs();
    RelationId GetTableAssociationType() const { return relation; }

    const Parameters_t& GetSettings() const { return settings; }
    bool IsTabbed() const { return tabbed; }
    bool IsReadOnly() const { return readOnly; }
    bool HandledOnFirstSide() const { return handledOnFirstSide; }
    bool SingleLink() const { return singleLink; }
    TableId GetSourceTable() const { return sourceTable; }
    TableId GetTargetTable() const { return targetTable; }
    uint32_t GetCurrentPage() const { return currentPage; }
    // The tab bar (null when not tabbed), the buttons (the add button null without show-add).
    wxNotebook* GetNotebook() const { return notebook; }
    wxButton* GetAddButton() const { return addButton; }
    wxButton* GetSelectButton() const { return selectButton; }
    // The handled record's identity now (DbId::NEW_ID while it has none).
    DbId GetHandledRecord() const;

    // The button and page handlers, reached through the toolkit's events.
    void OnNewC(wxCommandEvent& event);
    void OnSelect(wxCommandEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    // The menu's entries.
    void OnItemSelected(const Menu::CallbackData_t& data);
    void OnSuppressAssociation(const Menu::CallbackData_t& data);
    // After the handled record was saved with identity `handled`.
    void OnNew(const DbId& handled);
    // The select button's choice: the link step for `row` in a transaction of its own, a
    // failure reported in the save's box with the retry (none after a COMMIT whose answer was
    // lost, read back at the next reconnection or save). True once the link is written.
    bool LinkChosen(const DbId& row);

protected:
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void OnLoadConfiguration(const Buffer& buffer) override;
    void OnSaveConfiguration(Buffer& buffer) override;

    // The change notifications: of the relation's links (a relation-data CallbackData_t), of
    // the category table's records (a table-data one), of the value lists (a table-content one).
    void OnClassCallback(const void* data);
    void OnCategoryRecordChanged(const void* data);
    void OnTabTableContentChanged(const void* data);

private:
    static void ClassTrampoline(void* data, void* self);
    static void CategoryTrampoline(void* data, void* self);
    static void TabContentTrampoline(void* data, void* self);
    AddCallback_t MakeAddCallback() const;
    // The handled record saved (a new one gets its identity); false when it has none then, or
    // when its save check refused (an entry of the window reported why).
    bool SaveHandledRecord();
    RelationPath LinkPath() const;
    void UnregisterCategoryCallback();
    void RegisterCategoryCallback();

    wxBoxSizer* mainSizer = nullptr;
    wxButton* addButton = nullptr;
    wxButton* selectButton = nullptr;
    ListResultBaseElement* list = nullptr;
    wxNotebook* notebook = nullptr;
    RelationId relation;
    TableId sourceTable;
    TableId targetTable;
    bool handledOnFirstSide;
    uint32_t relationCallback = 0xFFFFFFFF;
    uint32_t categoryCallback = 0xFFFFFFFF;
    TableId categoryTable = TableId::From(0);
    bool tabbed;
    Parameters_t settings;
    MyArray<CacheConfigurableWindowTableContentAccess::GetAllResult_t> tabValues;
    ViewConfigurator* viewConfigurator;
    uint32_t valueListCallback = 0xFFFFFFFF;
    uint32_t currentPage = 0;
    bool singleLink;
    bool readOnly = false;
};

}  // namespace ConfigurableWindow
