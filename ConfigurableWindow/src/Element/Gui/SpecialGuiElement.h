#pragma once

#include "ConfigurableWindow/src/Element/Gui/GuiElement.h"

namespace ConfigurableWindow {

// The base of the elements not bound to one field (searches, containers, buttons, views),
// built from a GUISpecialEntry row. The handled table is not stored: the instanciator gives it.
class SpecialGuiElement : public GuiElement {
public:
    static const SpecialEntryType TabbedSearchType;
    static const SpecialEntryType WindowContainerType;
    static const SpecialEntryType TextActionButtonType;
    static const SpecialEntryType BitmapActionButtonType;
    static const SpecialEntryType HtmlWindowType;
    static const SpecialEntryType DateSelectionType;
    static const SpecialEntryType TableContentCopyType;

    SpecialGuiElement(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                      bool extendable, const DbId& id, SpecialEntryType type, TableId table);

    DbId SaveConfigToDb(const DbId& row, const DbId& parentSizer, const DbId& windowEntry,
                        uint32_t displayOrder) override;
    void MarkNodeForDeletion() override;
    TableId GetHandledTableTypeId() const override { return handledTable; }
    const RelationPath& GetHandledRelationPath() const override { return Configuration::INVALID_CONFIGURATION_PATH; }

    SpecialEntryType GetHandledGUISpecialEntryTypeID() const { return specialEntryType; }

protected:
    TableId handledTable;
    SpecialEntryType specialEntryType;
};

}  // namespace ConfigurableWindow
