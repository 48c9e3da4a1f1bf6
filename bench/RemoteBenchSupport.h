#pragma once

// What the remote-table benchmarks share: the bench database on the test cluster (see
// PgBenchSupport.h) holding the remote tables, made by the packaged creation script.
#include "bench/PgBenchSupport.h"

namespace remote_bench {

using pg_bench::Run;
using pg_bench::Text;

class Database : public pg_bench::Database {
public:
    Database() : pg_bench::Database("kyl_remote_bench_", pg_bench::FileText(KYL_TULVO_REMOTE_SCHEMA_SCRIPT)) {}
};

}  // namespace remote_bench
