// The gSOAP runtime (libgsoapssl++) refers to a global namespace table, which a program
// with several namespaced bindings does not generate. This empty one is what a context sees
// before its service's table is installed (KylSoap::GetNamespaceTable).
#include <stdsoap2.h>

SOAP_NMAC struct Namespace namespaces[] = {{nullptr, nullptr, nullptr, nullptr}};

// The runtime also calls the envelope glue of envC.cpp (soap_getfault and its siblings), which
// nothing of ours names: named here, so that a static link takes it along with this table.
[[gnu::used]] static int (*const kEnvelopeGlue)(struct soap*) = &soap_getfault;
