#pragma once

#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"

namespace ConfigurableWindow {

class SelectedEntryWindow;
class SizerElement;
class ViewConfigurator;

// The formatted-text entry (FormattedTextEntry.h) is a rich-text control: it lives in
// libKylFormattedText.so, loaded when the first one is built (LateLibrary.h), so that the
// program's start does not load the toolkit's rich-text libraries. Its description for the
// web forms (FormattedTextEntry::HtmlGenerator) needs no control and stays in the program.
namespace FormattedTextLibrary {

// FormattedTextEntry::Instanciator, through the library. Raises LateLibrary::NotLoaded when
// the library cannot be loaded.
NormalGuiElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                               const NormalGuiElement::Row_t& row);

}  // namespace FormattedTextLibrary

}  // namespace ConfigurableWindow

// The library's entry, looked up by name.
extern "C" ConfigurableWindow::NormalGuiElement* KylFormattedTextInstanciator(
    ConfigurableWindow::SelectedEntryWindow* window, ConfigurableWindow::ViewConfigurator* configurator,
    ConfigurableWindow::SizerElement* parent, const ConfigurableWindow::NormalGuiElement::Row_t& row);
