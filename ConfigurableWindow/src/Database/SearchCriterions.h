#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/DataBase.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyDate.h"
#include "Utilities/MyDictionary.h"
#include "Utilities/MyException.h"
#include "Utilities/MyHour.h"
#include "Utilities/MyString.h"
#include "Utilities/RelationPath.h"

namespace ConfigurableWindow {

// What one search over the records of a configured table asks for: criteria on fields of the
// main table and of tables reached from it through relations, and the fields returned. The
// whole search is answered by one SQL statement over the record tables (PerformSearch), on the
// local cache or, in remote mode, on the PostgreSQL database.
//
// A field is addressed by the relation path from the main table, the table the path leads to,
// its bank (storage type), its sub-table and its index in that sub-table. Criteria and result
// columns are only ever added; the object holds no database handle and no lock, and belongs to
// the GUI thread.
//
// Operands. A criterion's Value (and each of its Values) is one SQL literal as the statement
// will carry it: a quoted text as MyString::ToDbSearchString writes it (single quotes doubled
// inside) or a signed decimal number. AddCriterion refuses anything else, so text typed by a
// user can never change the statement's structure; identities are written by the builder.
//
// What a comparison (Equals, Greater to LesserOrEquals) means, the same on both engines: a
// number operand compares by value the stored texts that read whole as numbers (blanks around,
// a sign, digits with a decimal point, an exponent), and no other text satisfies it; a quoted date ('YYYY-MM-DD', optionally ' HH:MM[:SS]') as a
// range bound compares stored dates, no other text satisfies it, and a bound on a day takes
// in that whole day; any other operand compares texts byte by byte. LIKE folds ASCII letters
// only and has no escape character. A phonetic criterion compares the program's phonetic
// keys; in remote mode the server computes them (it needs the extension fuzzystrmatch).
class SearchCriterions {
public:
    // The kind of a criterion. The bank it stands in decides which kinds take effect.
    using CriterionType_t = int32_t;
    static constexpr CriterionType_t Like = 0;             // text, phonetic text (plain column)
    static constexpr CriterionType_t Equals = 1;           // text, phonetic text (plain column)
    static constexpr CriterionType_t Phonetic = 2;         // phonetic text: its phonetic key
    static constexpr CriterionType_t IdEquals = 3;         // record (local id), table link
    static constexpr CriterionType_t IdIn = 4;             // record (local ids), table link
    static constexpr CriterionType_t StringIn = 5;         // text
    static constexpr CriterionType_t Greater = 6;          // text
    static constexpr CriterionType_t GreaterOrEquals = 7;  // text
    static constexpr CriterionType_t Lesser = 8;           // text
    static constexpr CriterionType_t LesserOrEquals = 9;   // text
    static constexpr CriterionType_t AnyBitSet = 10;       // text: field & Value is not 0
    static constexpr CriterionType_t NoBitSet = 11;        // text: field & Value is 0
    static constexpr CriterionType_t IdNotEquals = 12;     // table link

    // One criterion, a value. Copies share the two arrays until either changes one.
    class Criterion {
    public:
        // Id the new-row identity, both arrays empty.
        explicit Criterion(CriterionType_t type = Like, const MyString& value = MyString());

        const DbId& GetDbId() const { return Id; }
        // Raise MyArray's InvalidParameter for an index past the end.
        NormalDbId GetIdElement(uint32_t index) const { return Ids.GetElement(index); }
        MyString GetValueElement(uint32_t index) const { return Values.GetElement(index); }
        uint32_t GetNbIdElements() const { return Ids.GetSize(); }
        uint32_t GetNbValueElements() const { return Values.GetSize(); }

        CriterionType_t Type;
        MyString Value;             // the operand, one SQL literal (see the class comment)
        DbId Id;                    // IdEquals, IdNotEquals
        MyArray<NormalDbId> Ids;    // IdIn
        MyArray<MyString> Values;   // StringIn, each one SQL literal
    };

    using IndexCriterions_t = MyDictionary<SubTableIndex, MyArray<Criterion>>;
    using BankCriterions_t = MyDictionary<SubTableId, IndexCriterions_t>;

    // Everything asked of the table reached by one relation path: a node of a tree whose root
    // is the main table. Dictionaries iterate newest key first, and the statement follows
    // that order for its joins and columns. Copies are deep.
    struct TableRelationCriterions_t {
        MyDictionary<RelationPathStep_t, TableRelationCriterions_t> RelatedTables;
        BankCriterions_t TextEntries;
        BankCriterions_t PhoneticTextEntries;
        BankCriterions_t TableEntries;
        MyArray<Criterion> RecordCriterions;  // on the record itself (no storage)
    };

    // Class "SearchCriterions", function "PerformSearch", "Invalid search": a relation of a
    // path that the table relations do not know.
    class InvalidSearch : public MyException {
    public:
        InvalidSearch() : MyException("SearchCriterions", "PerformSearch", "Invalid search") {}
    };

    // Told when a search statement fails (the database refuses it, the server cancels it or
    // cannot be reached): it shows the failure and returns true when they chose to run the
    // search again, false when they gave it up. Installed by the application (the model
    // shows no dialog); must not raise.
    // `canRetry` false: the failure is shown, with no retry offered, and the answer is false.
    using FailureHook_t = bool (*)(const MyException& failure, bool canRetry);
    // Installs the hook for the process (null: none, and a failed statement's exception
    // passes on); returns the previous one.
    static FailureHook_t SetFailureHook(FailureHook_t hook);
    // A search whose failure the hook showed and the user gave up: nothing more is to be shown
    // of it, and no rows stand for its answer. Class "ConfigurableWindow::SearchCriterions",
    // function "PerformSearch", the failure's description.
    class FailureTold : public MyException {
    public:
        explicit FailureTold(const MyException& failure);
    };
    // While one lives, the searches of its thread show nothing: a failed statement's exception
    // passes on as without a hook. For a search queued after the user's action, whose failure
    // the event loop reports and which cannot stop the program. Nests.
    class ErrorsUnasked {
    public:
        ErrorsUnasked();
        ~ErrorsUnasked();
        ErrorsUnasked(const ErrorsUnasked&) = delete;
        ErrorsUnasked& operator=(const ErrorsUnasked&) = delete;
    };

    explicit SearchCriterions(const TableId& mainTableId);
    SearchCriterions(const SearchCriterions&) = default;
    SearchCriterions& operator=(const SearchCriterions&) = default;

    // Adds the criterion at the field's address. Raises MyException ("ConfigurableWindow::
    // SearchCriterions", "AddCriterion", "Invalid operand: ...") for an operand the statement
    // would carry (Value, or an element of Values for StringIn, in a bank that honours the
    // kind) that is not one SQL literal; nothing is stored then. A storage type other than 0
    // to 3 raises MyException ("SearchCriterions", "AddCriterion", "Should never happen")
    // after HasCriterions became true and the path's nodes were made.
    void AddCriterion(const RelationPath& path, const TableId& table, const DbStorageType& storage,
                      const SubTableId& subTable, const SubTableIndex& index, const Criterion& criterion);
    // Adds a result column and returns its position in each result row (1 for the first:
    // position 0 holds the record identity). Buffer fields raise as AddCriterion does, and
    // no column is added.
    uint32_t AddResult(const RelationPath& path, const TableId& table, const DbStorageType& storage,
                       const SubTableId& subTable, const SubTableIndex& index);
    // Adds a result column whose text is empty in every row and returns its position, as
    // AddResult does: the place of a field the statement cannot return (a buffer field), so
    // that the columns after it keep their positions. Joins nothing.
    uint32_t AddEmptyResult();
    bool HasCriterions() const { return CriterionsAdded; }

    // Runs the search and returns one row per match: position 0 the main record's identity
    // text ("bv|cid|ceid|localId", as ExtractID reads it), position k the text of the k-th
    // result column (a table link as "bv|cid|ceid"). Without a result column and with
    // `searchWithoutResults` false: an empty array, nothing done. Otherwise the record layer's
    // pending rows are written first. Raises InvalidSearch for an unknown relation and the
    // statement builder's errors before anything runs. A statement that fails (any
    // DataBase::Failure) goes to the failure hook: its retry runs the statement again, its
    // giving up raises FailureTold; without a hook the exception passes on. A server without the phonetic
    // functions is reported as MyException ("ConfigurableWindow::SearchCriterions",
    // "PerformSearch", "Phonetic search in remote mode needs the PostgreSQL extension
    // fuzzystrmatch ...") in place of its own error. The object is not changed.
    MyArray<MyArray<MyString>> PerformSearch(bool searchWithoutResults) const;
    // The identities of `rows` when they are the very array the last first-form search gave
    // (nothing changed in it since) and the engine gave every row's identity as the integers
    // ExtractID reads from its text: ids[row] is ExtractID of row `row`'s position 0. False,
    // with `ids` untouched, otherwise. The identities are handed over once.
    bool TakeIdentities(const MyArray<MyArray<MyString>>& rows, std::vector<DbId>& ids) const;

    // One row of the search's second form, read where the engine holds it; valid only during
    // the call that hands it over. Positions are those of PerformSearch's rows (AddResult's
    // numbers); a position of no result column raises MyException
    // ("ConfigurableWindow::SearchCriterions", "ResultRow", "Invalid position").
    class ResultRow {
    public:
        // ExtractID of position 0: the same identity, or the same exception.
        DbId GetIdentity() const;
        // The text of the result column at `position`, zero-terminated, as PerformSearch gives
        // it; `length` is set to its byte count.
        const char* GetText(uint32_t position, uint32_t& length) const;
        // The same text, copied.
        MyString GetString(uint32_t position) const;
        // MyString::GetUnsignedLong of that text.
        uint32_t GetUnsignedLong(uint32_t position) const;
        // Buffer::GetFromDbString of that text, and its errors.
        Buffer GetBuffer(uint32_t position, DatabaseType_t type) const;

    private:
        friend class SearchCriterions;
        class Reader;
        explicit ResultRow(const Reader& reader) : m_reader(reader) {}
        const Reader& m_reader;
    };
    // Called once per row of the second form, in the engine's order. Its exceptions end the
    // search and pass on.
    using RowFunction_t = std::function<void(const ResultRow& row)>;
    // Runs the same search as the first form and hands each row to `row` as the engine gives
    // it, with nothing copied that `row` does not ask for. Raises as the first form does. True
    // once every row went through; false when a failed statement was shown by the failure
    // hook (with no retry: the rows handed over cannot be taken back): rows handed over
    // before the failure, if any, are to be dropped by the caller.
    bool PerformSearch(bool searchWithoutResults, const RowFunction_t& row) const;

    // A record identity text: "localId", "bv|cid|ceid" (no local part) or "bv|cid|ceid|localId";
    // bv and cid are 64-bit. Anything else raises MyException
    // ("ConfigurableWindow::SearchCriterions", "ExtractID", "Invalid ID").
    static DbId ExtractID(const MyString& text);
    // ExtractID's identity of `text` when its pieces read where they are (the decimal forms
    // the statements write), false for any other text, which ExtractID reads or refuses
    // itself. Raises nothing and reads nothing but `text`: any thread may call it on a text
    // no thread writes.
    static bool ReadIDInPlace(const MyString& text, DbId& id);

    // Labels of linked records: per result column, per record identity.
    using Labels_t = MyDictionary<uint32_t, MyDictionary<DbId, MyString>>;
    // Reads the stored dates and hours of result rows. A text that does not read (a script's,
    // an import's, a peer's) is logged by its exception's line the first time only, then known
    // unreadable without being read again: a result list, which reads a cell at every paint and
    // every sort, holds one for its life; an export holds one for its pass. Holds one entry per
    // distinct unreadable text. Not shared between threads.
    class StoredTemporals {
    public:
        // The date (hour) of stored `text`; false for a text that does not read, `date` (`hour`)
        // then the empty one, as an empty text reads.
        bool ReadDate(const MyString& text, MyDate& date);
        bool ReadHour(const MyString& text, MyHour& hour);

    private:
        std::unordered_set<std::string> unreadableDates;
        std::unordered_set<std::string> unreadableHours;
    };
    // The display text of result `column` (0 for the first) of `row` by field type; a date or
    // hour that does not read is given as stored, read through `temporals` (the first form
    // reads through its own, each call a pass of its own); an image "N/A", its plain-mode
    // display, whatever the row holds; a type nobody registered (its plug-in gone) the stored
    // text. A column past the row's end raises MyArray's InvalidParameter; a plug-in's type
    // goes to its converter of database values and fails as it does.
    static MyString GetDisplayableField(const MyArray<MyString>& row, uint32_t column, const FieldType& type,
                                        const Labels_t& labels);
    static MyString GetDisplayableField(const MyArray<MyString>& row, uint32_t column, const FieldType& type,
                                        const Labels_t& labels, StoredTemporals& temporals);
    // The labels of every value-list ("Table") field of `fields`, keyed by the field's index,
    // read from the value lists now. A value id met twice raises MyDictionary's Insert error.
    static Labels_t ReadValueLabels(const MyArray<Configuration::FieldEntry_t>& fields);

    // The names inside a statement. "p5" for 5, "m3" for -3.
    static MyString ComputeIdPrefix(int32_t n);
    // "F" (forward) or "B", then the relation's prefix.
    static MyString ComputeIdPrefix(const RelationPathStep_t& step);
    // "T", the step prefixes, the table's prefix: TFp3p12.
    static MyString ComputeTablePrefix(const TableId& table, const RelationPath& path);
    // "ST", the step prefixes, the table's and the sub-table's prefixes: STFp3p12p0.
    static MyString ComputeSubTablePrefix(const TableId& table, const SubTableId& subTable, const RelationPath& path);
    // A field's column name: the table prefix and "ID" for the record itself (Tp12ID), else
    // "E", the step prefixes, then the prefixes of table, storage, sub-table and index
    // (EFp3p12p1p0p4).
    static MyString ComputeEntryName(const RelationPath& path, const TableId& table, const DbStorageType& storage,
                                     const SubTableId& subTable, const SubTableIndex& index);

    // The whole statement PerformSearch runs, for the mode in force (a test seam: the same
    // text, nothing run or flushed). Raises as PerformSearch does before it runs anything.
    MyString BuildStatement() const;
    // The statement that each range of PerformSearch's read in ranges of the local cache runs,
    // the identity bare, ?1 and ?2 the bounds of the main table's id (a test seam as above):
    // the rows of BuildStatement's within the bounds, ordered by that id.
    MyString BuildRangeStatement() const;

    const TableId& GetMainTableId() const { return MainTableId; }
    const MyArray<MyString>& GetResultNames() const { return ResultNames; }
    const TableRelationCriterions_t& GetSearchTree() const { return SearchTree; }
    const TableRelationCriterions_t& GetResultTree() const { return ResultTree; }
    const TableRelationCriterions_t& GetJoinTree() const { return JoinTree; }

private:
    static void AddEntry(const RelationPath& path, const TableId& table, const DbStorageType& storage,
                         const SubTableId& subTable, const SubTableIndex& index, const Criterion& criterion,
                         TableRelationCriterions_t& node);
    // The statement of the node reached by `path` (on `table`), of the three trees' nodes
    // there; `remote` picks the PostgreSQL form. `ranged`: the local form that one range of
    // the main table's id reads, the same rows as the other.
    static MyString ConstructTableSearch(const RelationPath& path, const TableId& table,
                                         const TableRelationCriterions_t& search,
                                         const TableRelationCriterions_t& results,
                                         const TableRelationCriterions_t& join, bool remote, bool bareIdentity,
                                         bool ranged = false);
    // Every search but one that returns the main record itself as a result column (whose
    // column is the joined identity text): its statement gives the parts of the main identity
    // bare ("BV", "CID", "CEID", "ID"), and the rows' reading joins them.
    bool GivesIdentityBare() const;
    // BuildStatement's text, with the identity bare or joined as GivesIdentityBare decided;
    // `ranged` as ConstructTableSearch takes it.
    MyString BuildStatement(bool bareIdentity, bool ranged = false) const;
    // Flushes the pending rows and runs the statement (the identity bare or joined) into
    // `reader` once. A failed statement goes to the failure hook, its retry offered only when
    // `restartable` (the caller can start `reader` again): Retry when the user chose it;
    // given up, FailureTold raised when `restartable`, else GivenUp.
    enum class StatementRun_t { Done, Retry, GivenUp };
    StatementRun_t RunStatement(bool bareIdentity, DataBase::RowReader& reader, bool restartable) const;

    TableId MainTableId;
    TableRelationCriterions_t SearchTree;
    TableRelationCriterions_t ResultTree;
    TableRelationCriterions_t JoinTree;
    // An empty name: a column of AddEmptyResult.
    MyArray<MyString> ResultNames;
    bool CriterionsAdded = false;
    // The rows the last first-form search gave (a second hold on their array, so that a change
    // made to them copies it) and their identities, when every row's came as integers.
    struct GivenIdentities_t {
        MyArray<MyArray<MyString>> rows = MyArray<MyArray<MyString>>::WithExactCapacity(0);
        std::vector<DbId> ids;
    };
    mutable GivenIdentities_t given;
};

}  // namespace ConfigurableWindow
