/*
 * Keeps the settings of a to-many table-link entry in step across three forms: a binary section, a
 * list of configurator rows, and edits that come back by row number. Serialise and ParseParameters
 * share one field order headed by a version number. AppendParameters and SetParameter share one
 * row order, in which some rows exist only under certain settings, so a row added, moved or made
 * conditional in one must change the same way in the other. `singleLink`, `tabbed` and the
 * category flags come from the caller and are not stored, so paired calls need the same values.
 */
#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntry.h"

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

using Row_t = ViewConfigurator::ParameterEntry_t;
using Value_t = ViewConfigurator::ParameterValue_t;

// Marks the edited row as found. Later steps of the walk go on subtracting from it, and the few
// that remain cannot bring it down to 0, so no second row takes the value.
constexpr uint32_t kIndexTaken = 0xFFFFFFFF;

TargetWindow MakeTarget(const char* name, const TableId& table, bool isForSearch, bool typeForced)
{
    return TargetWindow(TranslatedString(name), table, isForSearch, typeForced,
                        MyArray<FieldSelector::AdditionalTableInfo_t>(), TargetWindow::DIALOG_TYPE,
                        Configuration::INVALID_WINDOW_ID, XToManyEntry::StringEntries_t());
}

Row_t BooleanRow(const char* label, bool value)
{
    return Row_t::Boolean(TranslatedString(label), value);
}

// A confirmation text is a configurable string on the source table that may also name fields
// of the other end of the link, under `otherName`.
Row_t ConfirmationRow(const char* label, const XToManyEntry::StringEntries_t& entries, const TableId& sourceTable,
                      const char* otherName, const TableId& targetTable)
{
    // The replacement texts pass "Parent" as the name and the suppression texts "Target"; both
    // stand for the target table.
    MyArray<FieldSelector::AdditionalTableInfo_t> additional;
    additional.AddElement(FieldSelector::AdditionalTableInfo_t(MyString(otherName), targetTable));
    return Row_t::ConfigurableString(TranslatedString(label), entries, sourceTable, additional);
}

// One step of the row walk: true (and `index` taken) when `index` is on this row.
bool Take(uint32_t& index)
{
    // An index of 2 passes two rows, becoming 1 and then 0, and is taken by the third.
    if (index == 0) {
        index = kIndexTaken;
        return true;
    }
    index -= 1;
    return false;
}

// The two rows of a confirmation pair: title at 0, message at 1.
void TakePair(uint32_t& index, const Value_t& value, XToManyEntry::StringEntries_t& title,
              XToManyEntry::StringEntries_t& message)
{
    // Both rows are tested before the index moves, so 0 sets the title, 1 the message, and 5 goes
    // on as 3. An index already taken matches neither and only drops by two.
    if (index == 0)
        title = value.stringEntries;
    else if (index == 1)
        message = value.stringEntries;
    index = index <= 1 ? kIndexTaken : index - 2;
}

}  // namespace

// The source table only names the relation's other end; no default depends on it.
XToManyEntry::Parameters_t::Parameters_t(const TableId& /*sourceTable*/, const TableId& targetTable)
    : editTarget(MakeTarget("Edition", targetTable, false, false)),
      addTarget(MakeTarget("Ajout", targetTable, false, false)),
      selectionTarget(MakeTarget("Selection", targetTable, true, true)),
      creationTarget(MakeTarget("Selection : Creation", targetTable, false, true))
{
}

// The order written here is the format: ParseParameters reads field by field with no names or
// lengths of its own to resynchronise on. A field added or moved needs a new version number and a
// branch for the older layout.
void XToManyEntry::Parameters_t::Serialise(Buffer& target, bool writeCategory) const
{
    target << PARAMETERS_VERSION;
    editTarget.Serialise(target);
    addTarget.Serialise(target);
    selectionTarget.Serialise(target);
    creationTarget.Serialise(target);
    target << canSuppress << confirmSuppression;
    suppressionTitle.Serialise(target);
    suppressionMessage.Serialise(target);
    target << confirmReplacement;
    replacementTitle.Serialise(target);
    replacementMessage.Serialise(target);
    addLabel.Serialise(target);
    selectLabel.Serialise(target);
    // Nothing in the section tells whether the category follows, so the reader must be given the
    // same choice. It is stored as a string and converted back on reading.
    if (writeCategory)
        GridCellFieldsSelector::FromDbValueToString(categoryField).Serialise(target);
}

// Reading starts where the caller left the buffer, as nothing here rewinds it. An empty buffer, an
// unknown version and a section that ends too early all give the defaults built at the end, not an
// error.
XToManyEntry::Parameters_t XToManyEntry::ParseParameters(const Buffer& source, const TableId& sourceTable,
                                                         const TableId& targetTable, bool readCategory)
{
    if (source.GetSize() != 0) {
        try {
            // Read into a record of its own: a section cut anywhere leaves nothing half read.
            Parameters_t read(sourceTable, targetTable);
            uint32_t version = 0;
            source >> version;
            if (version == PARAMETERS_VERSION || version == PARAMETERS_OLD_VERSION) {
                read.editTarget.Deserialise(source);
                read.addTarget.Deserialise(source);
                read.selectionTarget.Deserialise(source);
                read.creationTarget.Deserialise(source);
                source >> read.canSuppress >> read.confirmSuppression;
                read.suppressionTitle.Deserialise(source);
                read.suppressionMessage.Deserialise(source);
                source >> read.confirmReplacement;
                read.replacementTitle.Deserialise(source);
                read.replacementMessage.Deserialise(source);
                if (version == PARAMETERS_VERSION) {
                    read.addLabel.Deserialise(source);
                    read.selectLabel.Deserialise(source);
                } else {
                    // The older layout holds no labels. Nothing may be read for them here, or the
                    // category that follows would be read from the wrong place.
                    read.addLabel = TranslatedString("Ajouter");
                    read.selectLabel = TranslatedString("Selectionner");
                }
                if (readCategory) {
                    MyString category;
                    category.Deserialise(source);
                    read.categoryField = GridCellFieldsSelector::FromStringToDbValue(category);
                }
                // Reached only when every expected field was read; bytes left after them are not
                // looked at.
                return read;
            }
        } catch (const Buffer::InvalidIndex&) {
        } catch (const DeserialiseError&) {
        }
    }

    Parameters_t reset(sourceTable, targetTable);
    for (TargetWindow* target : {&reset.editTarget, &reset.addTarget, &reset.selectionTarget, &reset.creationTarget})
        target->SetType(TargetWindow::DIALOG_TYPE);
    reset.addLabel = TranslatedString("Ajouter");
    reset.selectLabel = TranslatedString("Selectionner");
    if (readCategory)
        reset.categoryField = GridCellFieldsSelector::DatabaseValue_t(targetTable);
    return reset;
}

// Emits only the rows that apply to the current settings, so row numbers shift as options are
// switched. The configurator's numbering must therefore come from a list built with the same
// settings and flags that SetParameter will see.
void XToManyEntry::Parameters_t::AppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows,
                                                  const TableId& sourceTable, const TableId& targetTable,
                                                  bool singleLink, bool tabbed) const
{
    editTarget.AppendParameters(rows);
    addTarget.AppendParameters(rows);
    if (addTarget.IsSelected())
        rows.AddElement(Row_t::Text(TranslatedString("Ajout : label"), addLabel));
    selectionTarget.AppendParameters(rows);
    if (selectionTarget.IsSelected()) {
        rows.AddElement(Row_t::Text(TranslatedString("Selection : label"), selectLabel));
        creationTarget.AppendParameters(rows);
        // Replacement is only offered where a single link can exist, since a selection then takes
        // the place of the former one.
        if (singleLink) {
            rows.AddElement(BooleanRow("Selection : Ecrasement : confirmation", confirmReplacement));
            if (confirmReplacement) {
                rows.AddElement(ConfirmationRow("Selection : Ecrasement : Confirmation : Titre", replacementTitle,
                                                sourceTable, "Parent", targetTable));
                rows.AddElement(ConfirmationRow("Selection : Ecrasement : Confirmation : Message",
                                                replacementMessage, sourceTable, "Parent", targetTable));
            }
        }
    }
    rows.AddElement(BooleanRow("Suppression", canSuppress));
    if (canSuppress) {
        rows.AddElement(BooleanRow("Suppression : Confirmation", confirmSuppression));
        if (confirmSuppression) {
            rows.AddElement(ConfirmationRow("Suppression : Confirmation : Titre", suppressionTitle, sourceTable,
                                            "Target", targetTable));
            rows.AddElement(ConfirmationRow("Suppression : Confirmation : Message", suppressionMessage, sourceTable,
                                            "Target", targetTable));
        }
    }
    if (tabbed)
        rows.AddElement(Row_t::SingleField(TranslatedString("Champ categorie"), categoryField));
}

// Replays the row order of AppendParameters, lowering `index` at each row until it reaches 0 on
// the edited one. True is returned only when the category field was set; other edits give false.
bool XToManyEntry::Parameters_t::SetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value,
                                              bool singleLink, bool tabbed)
{
    editTarget.SetParameter(index, value);
    addTarget.SetParameter(index, value);
    if (addTarget.IsSelected() && Take(index))
        addLabel = value.text;
    selectionTarget.SetParameter(index, value);
    if (selectionTarget.IsSelected()) {
        if (Take(index))
            selectLabel = value.text;
        creationTarget.SetParameter(index, value);
        if (singleLink) {
            if (Take(index))
                confirmReplacement = value.flag;
            if (confirmReplacement)
                TakePair(index, value, replacementTitle, replacementMessage);
        }
    }
    // With suppression and its confirmation both on and `tabbed` set, an index of 4 here becomes
    // 3, then 2, then 0 after the title and message, and so lands on the category.
    if (Take(index))
        canSuppress = value.flag;
    // The flag may have just been changed by this very edit. The index is then already marked as
    // taken, so the rows that appear with it receive nothing.
    if (canSuppress) {
        if (Take(index))
            confirmSuppression = value.flag;
        if (confirmSuppression)
            TakePair(index, value, suppressionTitle, suppressionMessage);
    }
    if (tabbed && index == 0) {
        categoryField = value.fieldSelection;
        index = kIndexTaken;
        return true;
    }
    if (tabbed)
        index -= 1;
    return false;
}

}  // namespace ConfigurableWindow
