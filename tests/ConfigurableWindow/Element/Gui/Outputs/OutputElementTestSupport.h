#pragma once

// What the output elements' tests share: the special-element row of a view.

#include <string>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"

namespace outputtest {

// A special element row of `kind` at the top level of `view`, first in display order, with the
// common record named `name` then `own`; a valid `existing` row takes the new record instead.
// Returns the row's id.
inline DbId AddSpecialRow(const DbId& view, const ConfigurableWindow::SpecialEntryType& kind, const char* name,
                          const Buffer& own, const DbId& existing = DbId(DbId::NEW_ID))
{
    if (!(existing == DbId(DbId::NEW_ID))) {
        ConfigurableWindowGUISpecialEntryAccess row(existing, false);
        row.SetDisplayData(entrytest::Blob(name, own));
        row.Save(true);
        return existing;
    }
    ConfigurableWindowGUISpecialEntryAccess row;
    row.SetWindowEntryID(view);
    row.SetParentGUISizerID(DbId(DbId::NEW_ID));
    row.SetSpecialEntryType(kind);
    row.SetDisplayOrder(Int32(0));
    row.SetDisplayData(entrytest::Blob(name, own));
    row.Save(true);
    return row.GetConfigurableWindowGUISpecialEntryID();
}

// The description `generator` gives of the special row `row`.
inline std::string DescribeSpecial(ConfigurableWindow::ConfigurableWindow::SpecialGuiHtmlGenerator_t generator,
                                   const DbId& row)
{
    ConfigurableWindow::HtmlGeneratorGlobalData_t global;
    ConfigurableWindow::HtmlGeneratorSpecialGuiElementData_t data;
    data.id = row;
    data.configuration = ConfigurableWindowGUISpecialEntryAccess(row, false).GetDisplayData();
    ConfigurableWindow::HtmlGeneratorGeneratedData_t generated(global);
    generator(data, generated);
    return entrytest::S(generated.json);
}

// The common element record of the special row `row` as its description's JSON gives it.
inline std::string SpecialElementJson(const DbId& row)
{
    return entrytest::S(ConfigurableWindow::HtmlGeneratorGeneratedData_t::ConvertToJson(
        ConfigurableWindow::Element::ParseElementConfiguration(
            ConfigurableWindowGUISpecialEntryAccess(row, false).GetDisplayData())));
}

// The own configuration section that `element` writes.
template <class E>
Buffer OwnSection(E& element)
{
    Buffer own(100u);
    element.OnSaveConfiguration(own);
    own.ResetSeekPosition();
    return own;
}

// The kind's own parameter rows (after the common ones).
inline MyArray<ConfigurableWindow::ViewConfigurator::ParameterEntry_t> OwnParameters(ConfigurableWindow::Element& element)
{
    const MyArray<ConfigurableWindow::ViewConfigurator::ParameterEntry_t> all = element.GetParameters();
    MyArray<ConfigurableWindow::ViewConfigurator::ParameterEntry_t> own;
    for (uint32_t i = element.GetNbCommonParameters(); i < all.GetSize(); ++i)
        own.AddElement(all.GetElement(i));
    return own;
}

}  // namespace outputtest
