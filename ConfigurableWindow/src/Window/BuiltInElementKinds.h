#pragma once

#include <vector>

#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"

namespace ConfigurableWindow {

// The element kinds the program itself provides, in the order the registry registers them:
// the field entries, then the sizers, the table links and the special elements, each family
// in the order of its rows (the designers' lists follow it). Labels are the French source
// texts; the registry translates them when it is built. A kind whose element class is not
// part of the program yet keeps its code and label with null functions: it is offered to
// designers, builds nothing, and a sizer row of it is built as a box by the registry.
struct BuiltInElementKinds {
    struct Gui_t {
        NormalEntryType type;
        const char* label;
        std::vector<FieldType> fieldTypes;        // offered in ordinary windows
        std::vector<FieldType> searchFieldTypes;  // offered in search windows
        ConfigurableWindow::GuiInstanciator_t instanciator;
        ConfigurableWindow::GuiHtmlGenerator_t generator;
    };
    struct Sizer_t {
        SizerType type;
        const char* label;
        ConfigurableWindow::SizerInstanciator_t instanciator;
        ConfigurableWindow::SizerHtmlGenerator_t generator;
    };
    struct TableLink_t {
        TableLinkEntryType type;
        ConfigurableWindow::TableLinkInstanciator_t instanciator;
        ConfigurableWindow::TableLinkHtmlGenerator_t generator;
    };
    // Registered with an empty table list.
    struct Special_t {
        SpecialEntryType type;
        const char* label;
        bool forAllTables;
        ConfigurableWindow::SpecialGuiInstanciator_t instanciator;
        ConfigurableWindow::SpecialGuiHtmlGenerator_t generator;
    };

    std::vector<Gui_t> gui;
    std::vector<Sizer_t> sizers;
    std::vector<TableLink_t> tableLinks;
    std::vector<Special_t> specials;

    // The one table, made on the first call (after every constant it names exists).
    static const BuiltInElementKinds& Get();
};

}  // namespace ConfigurableWindow
