#include "ConfigurableWindow/src/Database/DataTypes/DbTableAccess.h"

#include "Utilities/LikePattern.h"

bool DbTableAccess::MatchesLikePattern(const MyString& text, const MyString& pattern)
{
    return Utilities::MatchesLikePattern(text.GetCString(), pattern.GetCString());
}
