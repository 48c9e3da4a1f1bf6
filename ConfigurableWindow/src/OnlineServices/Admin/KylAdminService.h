// Interface header of the admin service, read by soapcpp2 only (namespace kyladmin).
// Both exchanges are elements of the shared schema; no element is qualified with ns1. The
// location and the action base are placeholders that the build replaces by the settings.

//gsoap ns1 service name: admin
//gsoap ns1 service namespace: urn:kyl-placeholder-admin
//gsoap ns1 service location: @KYL_ADMIN_HOST@
//gsoap ns1 schema namespace: urn:kyl-placeholder-admin

#import "KylCommonSchema.h"

//gsoap ns1 service method-style: GetInvalidZAzavavboxMessages document
//gsoap ns1 service method-encoding: GetInvalidZAzavavboxMessages literal
//gsoap ns1 service method-action: GetInvalidZAzavavboxMessages "@KYL_LOCAL_ACTION_BASE@/GetInvalidZAzavavboxMessages"
int __ns1__GetInvalidZAzavavboxMessages(_ns3__GetInvalidZAzavavboxMessages* ns3__GetInvalidZAzavavboxMessages, _ns3__GetInvalidZAzavavboxMessagesResponse* ns3__GetInvalidZAzavavboxMessagesResponse);

// The request element has no "s", unlike its type.
//gsoap ns1 service method-style: getClients document
//gsoap ns1 service method-encoding: getClients literal
//gsoap ns1 service method-action: getClients "@KYL_LOCAL_ACTION_BASE@/getClients"
int __ns1__getClients(ns3__GetClientsRequest* ns3__GetClientRequest, ns3__Clients* ns3__Clients_);
