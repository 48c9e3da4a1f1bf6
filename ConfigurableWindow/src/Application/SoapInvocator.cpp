/*
 * Holds the single definitions of the two event types that every invocator shares.
 */
#include "ConfigurableWindow/src/Application/SoapInvocator.h"

wxDEFINE_EVENT(KYL_SOAP_CALL_SUCCEEDED, wxCommandEvent);
wxDEFINE_EVENT(KYL_SOAP_CALL_FAILED, wxCommandEvent);
