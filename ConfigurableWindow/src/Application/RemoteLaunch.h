#pragma once

#include <string>

#include "Utilities/MyString.h"

class wxWindow;

namespace Application {

// The remote branch of an application's launch: the application works on the PostgreSQL
// database "Tulvo" of the local machine, as the user's own role and schema, instead of its
// local cache. GUI thread; once per process.
namespace RemoteLaunch {

enum Outcome_t {
    // "General/ENABLE_REMOTE" does not read 1: a local launch, nothing was done.
    Local,
    // Connected as the user, role and search path set, the tables reachable; the process is
    // in remote mode (UseRemoteDatabase 1) for good.
    Connected,
    // The user cancelled the login: nothing was written, the program ends with status 0.
    Cancelled,
    // The connection, the role or the schema was refused: `message` says so, naming user,
    // server and database, never the password. Nothing of remote mode is left on.
    Failed,
};

// Whether the current configuration asks for a remote launch: "General/ENABLE_REMOTE" exists
// and reads exactly 1. Any other value, no key or a configuration that cannot be read: false.
bool IsRequested();

// Where the remote database is: server "localhost" (fixed), port "General/RemotePort"
// (5432 when missing or not a port), database "General/RemoteDatabase" ("Tulvo" when missing).
struct Target_t {
    MyString server;
    uint32_t port = 5432;
    MyString database;
};
Target_t ReadTarget();

// The quoted SQL identifier of `name`: in double quotes, each double quote doubled, so that
// no name changes what a statement does.
MyString QuoteIdentifier(const MyString& name);

// The remote branch, called once "config.txt" is the current configuration and before any
// facade, record or window exists. When the configuration asks for it: asks the user name (a
// text entry; an empty one is refused and asked again) and the password (a masked text entry),
// registers the settings under "Tulvo" (the password given once to the client library as its
// own argument, no copy kept), connects, sends `set role "<name>"` and
// `SET search_path TO "<name>"`, checks that the meta-model's tables are reachable, installs
// the statement confirmation boxes (modal, without parent), and sets UseRemoteDatabase to 1.
Outcome_t Launch(std::string& message);

// What remote mode adds to the start once the main window is made: the hardware addresses of
// the network adapters go to the maker's server through PublishWarning ("MAC Addresses").
// Nothing in local mode or with the online services configured: the online steps send them.
void PublishAdapterAddresses(wxWindow* parent);

}  // namespace RemoteLaunch

}  // namespace Application
