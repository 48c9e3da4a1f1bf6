#pragma once

#include <cstdint>

#include <type_traits>  // <wx/weakref.h> uses it without including it
#include <wx/weakref.h>

#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ListResultInterface.h"
#include "Utilities/RelationPath.h"

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxKeyEvent;

namespace ConfigurableWindow {

struct HtmlGeneratorTableLinkElementData_t;
class HtmlGeneratorGeneratedData_t;

// The element that turns a window into a search screen: "Chercher" lists the records of the
// searched table that the window's criterion elements select, as a list or a thumbnail grid;
// activating one runs the designer's selection script, then asks the window's hosts to open
// it (in a search window, Return in one of its one-line fields searches too); "Nouveau" asks
// them for a new record; the row menu's "Supprimer" deletes a record. An
// accepted filter narrows the results to the records related to one record while its box is
// ticked. No search returns rows before the constructor has finished. GUI thread only.
class SearchResultEntryBase : public ListResultInterface {
public:
    // Version words of the stored prefix and sub-section; the first is written.
    static constexpr uint32_t VERSION = 81237112;
    static constexpr uint32_t VERSION_NO_SCRIPT = 91273102;   // cancel-if-empty, no script
    static constexpr uint32_t VERSION_FILTER_LABEL = 71223913;  // prefix with the filter label
    static constexpr uint32_t VERSION_NO_LABEL = 91913871;    // prefix without the filter label
    static constexpr uint32_t VERSION_OLDEST = 19357133;      // sub-section only

    using StringEntries_t = MyArray<ConfigurableStringConfiguration::Entry_t>;

    struct Parameters_t {
        bool add = false;
        bool suppression = false;
        bool suppressionConfirmation = false;
        StringEntries_t suppressionTitle;
        StringEntries_t suppressionMessage;
        bool multiSelection = false;  // the list's check boxes
        MyString filterLabel;
        bool cancelIfEmpty = false;
        MyString selectedScript;
    };

    // Makes the result view: (owner, window, parent, menu only with a relation, check boxes).
    using ViewFactory_t = ListResultInterface::ResultCollection* (*)(ListResultInterface& owner,
                                                                     SelectedEntryWindow& window, wxWindow* parent,
                                                                     bool menuOnlyWithRelation, bool withCheckBoxes);

    // Builds the element on `row` (its DisplayData read at once) and runs the first search.
    // `searched` is the listed table; `flag` is unused.
    SearchResultEntryBase(ViewFactory_t factory, SelectedEntryWindow* window, ViewConfigurator* configurator,
                          SizerElement* parent, bool flag,
                          const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                          TableId searched, TableLinkEntryType type, TableId table, const RelationPath& path,
                          RelationId relation);
    ~SearchResultEntryBase() override;

    // The prefix (multiSelection, filterLabel) at the read position of `buffer`: a buffer of 5
    // bytes or less, or an unknown version word, gives the defaults with the read position
    // back at 0 (the whole buffer is then the element's configuration).
    static void ParseParameters_pre(const Buffer& buffer, Parameters_t& parameters);
    // This class's sub-section; an empty, unknown or short one gives the defaults. Leaves
    // multiSelection and filterLabel alone.
    static void ParseParameters_post(const Buffer& buffer, Parameters_t& parameters);

    const Parameters_t& GetSearchResultParameters() const { return searchParameters; }
    wxButton* GetSearchButton() const { return searchButton; }
    wxButton* GetNewButton() const { return newButton; }
    wxCheckBox* GetFilterCheckBox() const { return filterCheckBox; }

    // --- ListResultInterface ---------------------------------------------------------------
    // No rows before the end of construction, nor (with "Annuler recherche si vide") when
    // neither the window nor the filter adds a criterion.
    MyArray<MyArray<MyString>> PerformSearch(SearchCriterions& criterions) override;
    DbId GetRelationId(const DbId&) override { return DbId(DbId::INVALID_ID); }
    // The selection script, then the window's edit callbacks with the one id.
    void OnItemSelected(const DbId& entry) override;
    ResultCollection* GetListPtr() override { return resultView; }
    // Searches again when `form` (see FollowRecordOf) now shows `entry`: the record saved there
    // is listed as stored, on its line in the order.
    void OnRecordAdded(const DbId& entry) override;

    // The list feeds `form` (a window beside it showing the record of a clicked line): its
    // highlighted line is always the record `form` shows, none while that one is new or not
    // listed, and a click on a line shows that line's record. Held weakly; null for none.
    void FollowRecordOf(ConfigurableWindow* form);
    // Moves the highlight to the record the followed window shows now.
    void ShowFollowedRecord();

    // --- element tree ------------------------------------------------------------------------
    void GetMultipleSelection(const TableId& table, MyArray<DbId>& selection) const override;
    // Ignored unless `table` is the window's main table; otherwise the filter is stored,
    // its box ticked and shown, and the list searched again.
    void AppendSearchResultFilter(const TableId& table, const TableId& sourceTable, const RelationPath& path,
                                  const DbId& entry) override;
    void OnGetSearchCriterions(SearchCriterions&, const RelationPath&) override {}
    Buffer SaveConfiguration() override;
    MyString GetDefaultName() override;
    using ListResultInterface::ChangeEntry;
    void ChangeEntry() override {}
    wxWindow* GetLabelPtr() override { return nullptr; }
    // Keeps whether the element is read-only: "Supprimer" deletes nothing then.
    void CheckReadOnly(bool readOnly) override;

    // "Chercher", "Nouveau" and the menu's "Supprimer", as their events call them.
    void Search();
    void New();
    void SuppressElement(const ListResultInterface::Menu::CallbackData_t& data);

protected:
    // Searches again, unless a criterion of the window is refused (its text is not what it
    // holds): then the rows shown stay, less the deleted one, and nothing is reported.
    void OnShownRecordDeleted(const DbId& id) override;
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void OnLoadConfiguration(const Buffer& buffer) override;
    void OnSaveConfiguration(Buffer& buffer) override;

private:
    void OnSearch(wxCommandEvent& event);
    // Return in a one-line field of the window (a text, a date's text) searches as "Chercher".
    void OnFieldKey(wxKeyEvent& event);
    void OnNew(wxCommandEvent& event);
    void CheckNewButtonDisplay();
    // Tells the root window what the view now shows.
    void NotifyRefreshed();

    wxBoxSizer* mainSizer;
    wxBoxSizer* buttonSizer;
    wxButton* searchButton;
    wxButton* newButton;
    ResultCollection* resultView;
    TableId searchedTable;
    Parameters_t searchParameters;
    bool constructed;
    bool filterActive;
    TableId filterTable;
    TableId filterSourceTable;
    RelationPath filterPath;
    DbId filterEntry;
    wxCheckBox* filterCheckBox;
    bool readOnly;
    wxWeakRef<ConfigurableWindow> followed;
    // While set, the search gives these rows instead of asking the database.
    bool keepingRows = false;
    MyArray<MyArray<MyString>> keptRows;
    // The window whose fields' Return searches; null in design.
    wxWindow* keyedWindow = nullptr;
};

// The instanciators and page generators of the two search result kinds.
class SearchResultEntry {
public:
    // The list form. For SearchResultType the window's main table is searched; for another
    // type the relation's first type row gives the searched table (its to side); a relation
    // without type row raises MyArray's InvalidParameter.
    static TableLinkElement* InstanciateNormal(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                               SizerElement* parent,
                                               const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                               TableLinkEntryType type);
    // The thumbnail form, always on the window's main table.
    static TableLinkElement* InstanciateThumb(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                              SizerElement* parent,
                                              const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                              TableLinkEntryType type);
    // The list form adds nothing to a page.
    static void HtmlGeneratorNormal(const HtmlGeneratorTableLinkElementData_t& data,
                                    HtmlGeneratorGeneratedData_t& generated);
    // The thumbnail form is described as not supported.
    static void HtmlGeneratorThumb(const HtmlGeneratorTableLinkElementData_t& data,
                                   HtmlGeneratorGeneratedData_t& generated);

    // Installs the box that reports a failed search statement in the user's words
    // (ConfigurableWindow::TellFailedWrite), with "Reessayer" where trying again may help.
    // The program calls it at start-up.
    static void InstallSearchFailureBox();

    SearchResultEntry() = delete;

private:
    static void HtmlGeneratorNormalInternal(const HtmlGeneratorTableLinkElementData_t& data,
                                            HtmlGeneratorGeneratedData_t& generated, const char* classWord);
};

}  // namespace ConfigurableWindow
