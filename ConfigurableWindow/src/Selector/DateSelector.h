#pragma once

#include <cstdint>
#include <vector>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Selector/Selector.h"
#include "Utilities/MyDate.h"
#include "Utilities/Serialisable.h"

namespace ConfigurableWindow {

// Chooses between two selections by comparing two dates: "Si" A <operator> B "alors" the then
// selection, "sinon" the else selection. A date is today's or a date field of the window's
// record.
//
// OnlineData (little-endian): 0x076A1979, op, date A, date B, unit, count, then the two
// selections in Buffer form (count, bytes). A date is its kind (4 bytes) then its field's form.
class DateSelector : public Selector {
public:
    static constexpr uint32_t VERSION = 0x076A1979;

    // Operators.
    static constexpr int32_t GREATER = 0;  // "est plus grand que"
    static constexpr int32_t LESS = 1;     // "est plus petit que"
    static constexpr int32_t EQUAL = 2;    // "est egal a"
    static constexpr int32_t VALID = 3;    // "est valide": B is not read
    static constexpr int32_t MINUS = 4;    // "moins": A - B in `unit` is above `count`
    // Units of MINUS.
    static constexpr int32_t DAYS = 0;
    static constexpr int32_t MONTHS = 1;
    static constexpr int32_t YEARS = 2;

    // One operand: 0 today ("Date du jour", also any unknown kind), 1 a date field ("Champ
    // date"), 2 an optional date field ("Champ date optionnelle").
    class DateChoice_t : public Serialisable {
    public:
        void Serialise(Buffer& target) const override;
        void Deserialise(const Buffer& source) override;
        // Kind 1 or 2.
        bool IsField() const { return kind == 1 || kind == 2; }

        int32_t kind = 0;
        Configuration::FieldEntry_t field;
    };

    struct Configuration_t {
        int32_t op = GREATER;
        DateChoice_t dateA;
        DateChoice_t dateB;
        int32_t unit = DAYS;
        int32_t count = 0;
        Buffer thenSelection{100u};
        Buffer elseSelection{100u};
    };

    // Opens (never creates) row `selectorId`; `window` (may be null, not owned) is where the
    // date fields read are registered as monitored.
    DateSelector(ConfigurableWindow* window, const DbId& selectorId, const WindowId& windowId);
    ~DateSelector() override;

    static Selector* Instanciate(ConfigurableWindow* window, const DbId& selectorId, const WindowId& windowId);

    // The configuration of a blob. A blob of 4 bytes or fewer, of another version or cut short
    // gives the default operator, kinds, unit and count (fields read before a cut keep what
    // was read).
    static Configuration_t ReadConfiguration(const Buffer& blob);
    static Buffer ToBlob(const Configuration_t& configuration);
    // Whether the condition holds for dates `a` and `b` (`b` unused by VALID). The difference
    // counts calendar days, negative when `a` is before `b`; MINUS with an operand that is no
    // calendar date is false.
    static bool Holds(const Configuration_t& configuration, const MyDate& a, const MyDate& b);

    Configuration_t ReadConfiguration() const;
    // Replaces the row's OnlineData; the facade writes the row later.
    void WriteConfiguration(const Configuration_t& configuration);

    // The creation function: a new row, kept when its editor ends with OK.
    static bool CreateNew(wxWindow* parent, DbId& selectorId, const WindowId& windowId);

    // The editor without Cancel, modal; true on OK. Each change is written at once. Its first
    // row reads "Si" A <operator> B, then the count and unit of "moins", then "alors"; the
    // controls an operator does not use are hidden.
    bool OnEdit(wxWindow* parent) override;
    void OnSuppress() override;
    // True for a text-bank change of the field of date A, or of date B unless op is VALID.
    bool OnCheckChangeTarget(ConfigurableWindow& window, const RelationPath& path, const TableId& table,
                             const DbStorageType& storage, const SubTableId& subTable,
                             const SubTableIndex& subTableIndex) override;
    SelectorType GetSelectorType() const override { return DATE_SELECTOR_ID; }
    // Reads the dates from `window`'s records (the record access's errors pass) and gives the
    // then or the else selection.
    SelectorSelection::Handler* CreateHandler(ConfigurableWindow& window) override;

protected:
    // Appends its two selections.
    void Prepare(std::vector<Buffer>& selections) override;

private:
    bool ShowEditor(wxWindow* parent, bool withCancel);
    void OnSelectionChanged(const SelectorSelection::Data_t& selection, bool& then);
    MyDate Evaluate(const DateChoice_t& choice, ConfigurableWindow& window);

    ConfigurableWindowSelectorAccess row;
    WindowId windowId;
    ConfigurableWindow* window;
};

}  // namespace ConfigurableWindow
