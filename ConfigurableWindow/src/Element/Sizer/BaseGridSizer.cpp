/*
 * Keeps the record shared by the grid sizers, column and row counts plus the stretching indices
 * and proportions of both directions, and offers it as numbered design-time parameters.
 * OnAppendParameters fixes the numbering and OnSetParameter decodes it, so the two must change
 * together. Each edit ends in ReconfigureSizer, which the concrete kind supplies; UndoGrowables
 * lets that kind take back what its previous layout made growable. Reading and writing take the
 * version word as an argument, which keeps the records of different kinds apart.
 */
#include "ConfigurableWindow/src/Element/Sizer/BaseGridSizer.h"

#include <wx/sizer.h>

#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

// Toggles `index` in `flexible` (with proportion 1 when it is added to `proportions`).
void SetFlexible(MyArray<int32_t>& flexible, MyArray<int32_t>& proportions, int32_t index, bool on)
{
    // Does nothing when the entry is already in the wanted state, so switching on a stretching
    // index again keeps its proportion. Both arrays change at the same position, which keeps them
    // parallel.
    if (on) {
        if (!flexible.Exists(index)) {
            flexible.AddElement(index);
            proportions.AddElement(1);
        }
    } else if (flexible.Exists(index)) {
        const uint32_t at = flexible.Find(index);
        flexible.RemoveElement(at);
        proportions.RemoveElement(at);
    }
}

// Drops every entry of `flexible` not below `limit`, with its proportion.
void DropFrom(MyArray<int32_t>& flexible, MyArray<int32_t>& proportions, int32_t limit)
{
    // Runs from the end so that a removal shifts only entries already checked. With {0, 3, 2} and
    // limit 2, the 2 goes, then the 3, and {0} remains.
    for (uint32_t i = flexible.GetSize(); i-- > 0;) {
        if (flexible.GetElement(i) >= limit) {
            flexible.RemoveElement(i);
            proportions.RemoveElement(i);
        }
    }
}

}  // namespace

// Makes column 0 stretch with proportion 1, so a default grid fills the width it is given.
BaseGridSizer::Configuration_t::Configuration_t()
{
    flexible_columns.AddElement(0);
    flexible_columns_prop.AddElement(1);
}

BaseGridSizer::BaseGridSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                             SizerElement* parent, const DbId& id, SizerType type, bool flag)
    : BaseSizer(window, configurator, parentWindow, parent, id, type, flag), applied_growable_rows(50),
      applied_growable_cols(50)
{
}

// Accepts a record only under the caller's version word, so a record written by another kind
// yields the default instead of being misread.
BaseGridSizer::Configuration_t BaseGridSizer::GetConfiguration(const Buffer& configuration, uint32_t version)
{
    if (configuration.GetSize() != 0) {
        try {
            uint32_t word = 0;
            configuration >> word;
            if (word == version) {
                Configuration_t record;
                configuration >> record.nb_columns >> record.nb_rows;
                record.flexible_rows.Deserialise(configuration);
                record.flexible_columns.Deserialise(configuration);
                record.flexible_rows_prop.Deserialise(configuration);
                record.flexible_columns_prop.Deserialise(configuration);
                // Rows and columns are checked separately, because an index and its proportion are
                // later fetched by the same position.
                if (record.flexible_rows.GetSize() == record.flexible_rows_prop.GetSize() &&
                    record.flexible_columns.GetSize() == record.flexible_columns_prop.GetSize())
                    return record;
            }
        } catch (const Buffer::InvalidIndex&) {
        } catch (const DeserialiseError&) {
        }
    }
    return Configuration_t();
}

void BaseGridSizer::WriteConfiguration(Buffer& buffer, const Configuration_t& record, uint32_t version)
{
    // The order has to match GetConfiguration: both index arrays come before both proportion
    // arrays, rows ahead of columns each time.
    buffer << version << record.nb_columns << record.nb_rows;
    record.flexible_rows.Serialise(buffer);
    record.flexible_columns.Serialise(buffer);
    record.flexible_rows_prop.Serialise(buffer);
    record.flexible_columns_prop.Serialise(buffer);
}

// Maps each remembered logical index to its toolkit index, so the caller has to pass the scale and
// offset used when it was made growable: entry 2 with scale 3 and offset 1 is toolkit column 7.
// Clearing the lists keeps a second call from removing the same ones again.
void BaseGridSizer::UndoGrowables(uint32_t columnScale, uint32_t columnOffset, uint32_t rowScale, uint32_t rowOffset)
{
    wxFlexGridSizer* grid = GetGridSizer();
    for (uint32_t i = 0; i < applied_growable_cols.GetSize(); ++i)
        grid->RemoveGrowableCol(columnScale * applied_growable_cols.GetElement(i) + columnOffset);
    for (uint32_t i = 0; i < applied_growable_rows.GetSize(); ++i)
        grid->RemoveGrowableRow(rowScale * applied_growable_rows.GetElement(i) + rowOffset);
    applied_growable_cols.Clear();
    applied_growable_rows.Clear();
}

void BaseGridSizer::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters)
{
    using Row = ViewConfigurator::ParameterEntry_t;
    const Configuration_t& grid = grid_configuration;
    parameters.AddElement(Row::Number(TranslatedString("Nb colonnes :"), grid.nb_columns, 1, 10));
    // The flexible entries and their proportions of one direction.
    auto append = [&](int32_t count, const MyArray<int32_t>& flexible, const MyArray<int32_t>& proportions,
                      const char* flexibleLabel, const char* proportionLabel) {
        for (int32_t i = 0; i < count; ++i)
            parameters.AddElement(Row::Boolean(MyString(KYL_GET_TRANSLATION(flexibleLabel), i + 1), flexible.Exists(i)));
        // Lists the proportions by ascending index, whatever order the entries were switched on
        // in.
        const MyArray<uint32_t> ascending = flexible.SortingMatrix();
        for (uint32_t n = 0; n < ascending.GetSize(); ++n) {
            const uint32_t at = ascending.GetElement(n);
            parameters.AddElement(Row::Number(MyString(KYL_GET_TRANSLATION(proportionLabel), flexible.GetElement(at) + 1),
                                              proportions.GetElement(at), 0, 10));
        }
    };
    // Columns come before rows here, while the stored record has rows first; OnSetParameter relies
    // on this order.
    append(grid.nb_columns, grid.flexible_columns, grid.flexible_columns_prop, "Colonne %d : extensible :",
           "Colonne %d : proportion :");
    append(grid.nb_rows, grid.flexible_rows, grid.flexible_rows_prop, "Rangee %d : extensible :",
           "Rangee %d : proportion :");
}

void BaseGridSizer::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    Configuration_t& grid = grid_configuration;
    const uint32_t i = index;
    // A negative stored count is taken as 0, matching the loop in OnAppendParameters, which then
    // adds no flags.
    const uint32_t nC = grid.nb_columns > 0 ? static_cast<uint32_t>(grid.nb_columns) : 0;
    const uint32_t fC = grid.flexible_columns.GetSize();
    const uint32_t nR = grid.nb_rows > 0 ? static_cast<uint32_t>(grid.nb_rows) : 0;
    const uint32_t fR = grid.flexible_rows.GetSize();
    // Uses the sizes from before the edit, which are those the parameters were numbered with. With
    // two columns, one of them stretching, and one row that stretches, 0 is the column count, 1
    // and 2 the column flags, 3 a column proportion, 4 the row flag and 5 its proportion; 6 leaves
    // as 0. A parameter handled here wraps to a very large number.
    index = i - (1 + nC + fC + nR + fR);
    if (i == 0) {
        grid.nb_columns = value.number;
        // Each logical column takes three toolkit columns, so a count of 2 sets 6.
        GetGridSizer()->SetCols(3 * grid.nb_columns);
        // Without this, a removed column would still be listed with a proportion. Going from four
        // columns to two with {0, 3} stretching leaves {0}.
        DropFrom(grid.flexible_columns, grid.flexible_columns_prop, grid.nb_columns);
        DropFrom(grid.flexible_rows, grid.flexible_rows_prop, grid.nb_rows);
    } else if (i <= nC) {
        SetFlexible(grid.flexible_columns, grid.flexible_columns_prop, static_cast<int32_t>(i - 1), value.flag);
    } else if (i <= nC + fC) {
        const MyArray<uint32_t> ascending = grid.flexible_columns.SortingMatrix();
        // The sorted position leads back to the storage position, because the proportions are
        // stored in the order the entries were added.
        grid.flexible_columns_prop.ReplaceElement(value.number, ascending.GetElement(i - 1 - nC));
    } else if (i <= nC + fC + nR) {
        SetFlexible(grid.flexible_rows, grid.flexible_rows_prop, static_cast<int32_t>(i - 1 - nC - fC), value.flag);
    } else if (i <= nC + fC + nR + fR) {
        const MyArray<uint32_t> ascending = grid.flexible_rows.SortingMatrix();
        grid.flexible_rows_prop.ReplaceElement(value.number, ascending.GetElement(i - 1 - nC - fC - nR));
    }
    ReconfigureSizer(true);
}

}  // namespace ConfigurableWindow
