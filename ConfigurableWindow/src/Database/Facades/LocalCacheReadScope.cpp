#include "ConfigurableWindow/src/Database/Facades/LocalCacheReadScope.h"

#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/Tables/CacheTulvoSyncInfo.h"
#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"

SQLiteDataBase& LocalCacheDatabase()
{
    return SQLiteDataBase::GetInstance(CacheTulvoSyncInfo::DefaultDbPath, TulvoGenerationInfo::GetGenerationinfo(),
                                       SQLiteDataBase::AttachingInfo());
}

LocalCacheReadScope::LocalCacheReadScope()
{
    if (!IsRemoteDatabase())
        helper.emplace(LocalCacheDatabase());
}
