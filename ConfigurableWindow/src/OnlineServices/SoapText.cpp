#include "ConfigurableWindow/src/OnlineServices/SoapGeneratedSupport.h"

#include <stdsoap2.h>

#include <cstring>
#include <string>

namespace KylSoap {

int PutText(struct soap* soap, const char* text)
{
    // The runtime leaves a line feed as it is; the services' messages carry it escaped.
    const char* rest = text;
    for (const char* feed; (feed = std::strchr(rest, '\n')) != nullptr; rest = feed + 1) {
        const std::string segment(rest, feed);
        if (soap_string_out(soap, segment.c_str(), 0) != SOAP_OK || soap_send_raw(soap, "&#xA;", 5) != SOAP_OK)
            return soap->error;
    }
    return soap_string_out(soap, rest, 0);
}

}  // namespace KylSoap
