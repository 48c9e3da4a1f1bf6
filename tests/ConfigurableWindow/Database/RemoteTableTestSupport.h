#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ConfigurableWindow/Database/PostgresqlTestSupport.h"

// A suite on the PostgreSQL test cluster with the remote tables: one database per suite,
// made by the packaged creation script into the schema "kyl_remote", which the database's
// search_path names (the classes name no schema). Every test starts with empty tables, a
// fresh singleton registry, settings registered under "Tulvo", the confirmation off, and
// the statements the engine sends recorded by its statement observer.
class RemoteTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The statements sent since the test started (or since ClearStatements).
    std::vector<std::string> Statements() const;
    void ClearStatements();
    // The trace lines written to the exception log since the test started.
    std::vector<std::string> TraceLines() const;
    // A connection of the test's own to the suite's database (search_path set, bytea in the
    // escape form, UTF-8).
    AdminConnection& Admin() { return *suite->admin; }
    // A fresh singleton registry with the "Tulvo" settings, the confirmation as asked; the
    // server reached on `port` of its host when given (a proxy in front of it).
    void StartRegistry(bool confirmation, uint32_t port = 0);
    // Turns the confirmation on with a hook that refuses statements starting with `prefix`;
    // called before the test makes any remote object (it may start a fresh registry).
    void RefuseStatementsStartingWith(const std::string& prefix);
    void AcceptEveryStatement() { refusedPrefix.clear(); }
    // Drops the client-entry-id trigger of `table` for this test.
    void DropTrigger(const std::string& table);

    struct Suite {
        ServerAddress server;
        std::string database;
        std::string skip;
        std::unique_ptr<AdminConnection> admin;
        std::vector<std::string> tables;
    };
    static std::unique_ptr<Suite> suite;

public:
    // What the confirmation hook refuses (empty: nothing).
    static std::string refusedPrefix;

private:
    std::vector<std::string> droppedTriggers;
};

// The text of a cell read by the test's own connection, as the engine would convert it.
MyString FromAdmin(const std::string& text);
