/*
 * Holds the flag's single definition, constant-initialised, so it is zero before dynamic
 * initialisers run.
 */
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"

int32_t UseRemoteDatabase = 0;
