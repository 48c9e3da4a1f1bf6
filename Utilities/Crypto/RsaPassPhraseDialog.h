#pragma once

#include "Utilities/MyString.h"

class wxWindow;

// The pass-phrase source of Rsa::ComputeSignature that asks the user: a modal password
// dialog over `parent` (none when null), captioned "Mot de passe", with OK and Cancel.
// True with the entered text on OK, false on Cancel. Needs the GUI toolkit and the GUI
// thread; the application installs it at start-up with
// Rsa::SetPassPhraseSource(&AskRsaPassPhrase). Kept out of the Utilities library, which
// uses no GUI, in its own library UtilitiesDialogs.
bool AskRsaPassPhrase(wxWindow* parent, MyString& passPhrase);
