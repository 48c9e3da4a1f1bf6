#pragma once

#include "ConfigurableWindow/src/Element/Gui/SpecialGuiElement.h"

namespace ConfigurableWindow {

// A special element that holds no children and takes part in no relation, search or record
// change: every such operation does nothing. Kinds override what they do react to.
class LeafSpecialElement : public SpecialGuiElement {
public:
    using SpecialGuiElement::SpecialGuiElement;

    wxWindow* GetWindowPtrForChildren() override { return nullptr; }
    bool OneToManyFromSelectorIsHandled(RelationId) override { return false; }
    bool OneToManyFromSelectorIsModified() override { return false; }
    void ResetOneToManyFromSelector(MyArray<RelationId>&, const TableRelation::LinkedTablesInfo_t&) override {}
    bool CanSaveOneToManyFromSelector(bool) override { return true; }
    void SaveOneToManyFromSelector() override {}
    void CheckReadOnly(bool) override {}
    void ConfigureTabOrder(TabOrderTable_t&) override {}
    void Cleanup() override {}
    void OnGetSearchCriterions(SearchCriterions&, const RelationPath&) override {}
    void ChangeEntry(const RelationPath&, TableId) override {}
    void OnElementChanged(const RelationPath&, TableId, DbStorageType, SubTableId, SubTableIndex) override {}
    void ChangeEntry() override {}
};

}  // namespace ConfigurableWindow
