// A stand-in client library that exports only some of the functions the binding resolves:
// the first three, then two later ones. PQexec is the first one missing in resolution order,
// and PQresultStatus, PQfname, PQntuples, PQresultErrorMessage and PQclear are missing too.
// The binding never calls these: it stops at the first missing name.
extern "C" {
__attribute__((visibility("default"))) void* PQsetdbLogin() { return nullptr; }
__attribute__((visibility("default"))) int PQstatus() { return 1; }
__attribute__((visibility("default"))) void PQfinish() {}
__attribute__((visibility("default"))) int PQnfields() { return 0; }
__attribute__((visibility("default"))) char* PQgetvalue() { return nullptr; }
}
