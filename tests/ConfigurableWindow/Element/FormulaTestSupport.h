#pragma once

#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"

namespace FormulaTestSupport {

// The data-handler helper is never touched by the language or by the functions these tests
// call; the evaluation only passes it on.
inline ConfigurableWindow::ConfigurableWindowDataHandlerHelper& NoHelper()
{
    alignas(16) static unsigned char storage[16];
    return *reinterpret_cast<ConfigurableWindow::ConfigurableWindowDataHandlerHelper*>(storage);
}

}  // namespace FormulaTestSupport
