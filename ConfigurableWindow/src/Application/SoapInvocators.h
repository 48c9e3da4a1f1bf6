#pragma once

#include "ConfigurableWindow/src/Application/SoapInvocator.h"
#include "ConfigurableWindow/src/OnlineServices/Calls/SoapCalls.h"

// The invocator of one row of the call table: its call body is the row's.
template <class Call>
class SoapCallInvocator : public SoapInvocator<typename Call::Info, typename Call::Result> {
public:
    using Base = SoapInvocator<typename Call::Info, typename Call::Result>;
    using Base::Base;

    bool PerformSoapCall(typename Call::Result* result) override
    {
        return Call::Perform(this->info, this->certificateFileName, result);
    }
};

// KylClient::AddMail, KylPublic::GetRootCertificate, KylAdmin::GetClients and the others, one
// per row.
#define KYL_SOAP_DECLARE_INVOCATOR(Service, Name, InfoType, ResultType) \
    namespace Service {                                                 \
    using Name = SoapCallInvocator<KylSoap::Calls::Name>;               \
    }
KYL_SOAP_CALLS(KYL_SOAP_DECLARE_INVOCATOR)
#undef KYL_SOAP_DECLARE_INVOCATOR
