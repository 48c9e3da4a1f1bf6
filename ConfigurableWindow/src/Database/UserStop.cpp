/*
 * Keeps one flag that Asked sets and Forget clears; Ended combines it with the failure's kind, so
 * a cancellation counts as the user's only while the flag stands.
 */
#include "ConfigurableWindow/src/Database/UserStop.h"

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "Utilities/MyException.h"

namespace UserStop {

namespace {

bool asked = false;

}  // namespace

void Asked() noexcept
{
    asked = true;
}

void Forget() noexcept
{
    asked = false;
}

bool Ended(const MyException& failure) noexcept
{
    const auto* known = dynamic_cast<const DataBase::Failure*>(&failure);
    return asked && known != nullptr && known->GetKind() == DataBase::Failure::Kind::Cancelled;
}

}  // namespace UserStop
