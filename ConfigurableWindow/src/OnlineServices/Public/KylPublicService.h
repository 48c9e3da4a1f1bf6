// Interface header of the public service, read by soapcpp2 only (namespace kylpublic).
// Requests carry no login, only the optional identification of the caller. The location and
// the action bases are placeholders that the build replaces by the settings.

//gsoap ns1 service name: public
//gsoap ns1 service namespace: urn:kyl-placeholder-public
//gsoap ns1 service location: @KYL_PUBLIC_ENDPOINT@
//gsoap ns1 schema namespace: urn:kyl-placeholder-public

#import "KylCommonSchema.h"

//gsoap ns1 service method-style: getLastProgram document
//gsoap ns1 service method-encoding: getLastProgram literal
//gsoap ns1 service method-action: getLastProgram "@KYL_COMMON_NAMESPACE@/getLastProgram"
int __ns1__getLastProgram(ns3__OptionalClientInfo* ns3__LastProgramClientInfo, ns3__ProgramInfo* ns3__ProgramInfo_);

//gsoap ns1 service method-style: getLastResource document
//gsoap ns1 service method-encoding: getLastResource literal
//gsoap ns1 service method-action: getLastResource "@KYL_COMMON_NAMESPACE@/getLastResource"
int __ns1__getLastResource(ns3__ResourceRequest* ns3__ResourceRequest_, ns3__ResourceInfo* ns3__ResourceInfo_);

//gsoap ns1 service method-style: getRootCertificate document
//gsoap ns1 service method-encoding: getRootCertificate literal
//gsoap ns1 service method-action: getRootCertificate "@KYL_COMMON_NAMESPACE@/getRootCertificate"
int __ns1__getRootCertificate(ns3__OptionalClientInfo* ns3__RootCertificateClientInfo, ns3__RootCertificateInfo* ns3__RootCertificateInfo_);

//gsoap ns1 service method-style: getServerCertificate document
//gsoap ns1 service method-encoding: getServerCertificate literal
//gsoap ns1 service method-action: getServerCertificate "@KYL_LOCAL_ACTION_BASE@/getServerCertificate"
int __ns1__getServerCertificate(ns3__OptionalClientInfo* ns3__ServerCertificateClientInfo, ns3__ServerCertificateInfo* ns3__ServerCertificateInfo_);
