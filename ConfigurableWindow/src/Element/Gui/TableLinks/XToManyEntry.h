#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Configurator/GridCellFieldsSelector.h"
#include "ConfigurableWindow/src/Configurator/ViewConfigurator.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindow.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

class wxWindow;

namespace ConfigurableWindow {

// The relation entry showing the records linked to the shown one through a relation starting
// at its table, as a plain or a tabbed list. For now it offers its settings (their stored
// section and their designer rows) and the designer's choice of its form.
class XToManyEntry {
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

    XToManyEntry() = delete;
};

}  // namespace ConfigurableWindow
