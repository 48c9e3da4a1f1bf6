#pragma once

// What the to-many entry's settings and description tests share.

#include <string>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "Utilities/MyString.h"

namespace xtomanytest {

// The source and target tables of the tested relation.
inline const ConfigurableWindow::TableId kSource = ConfigurableWindow::TableId::From(3);
inline const ConfigurableWindow::TableId kTarget = ConfigurableWindow::TableId::From(4);

inline std::string S(const MyString& text)
{
    return text.GetCString();
}

}  // namespace xtomanytest
