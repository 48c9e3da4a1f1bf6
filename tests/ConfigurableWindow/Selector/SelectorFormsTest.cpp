// The stored forms of selections and of the default selector, read and written without the
// toolkit or a database (every id here carries its synchronised identity).

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Selector/DefaultSelector.h"
#include "ConfigurableWindow/src/Selector/SelectorSelection.h"
#include "Utilities/MyStaticInitialisator.h"
#include "tests/ConfigurableWindow/Selector/SelectorBytes.h"

namespace CW = ConfigurableWindow;
using Data = CW::SelectorSelection::Data_t;
using SelectorTestBytes::Bytes;
using SelectorTestBytes::BytesOf;

namespace {

class SelectorFormTest : public testing::Test {
protected:
    void SetUp() override { MyStaticInitialisator::Reset(); }
    void TearDown() override { MyStaticInitialisator::Reset(); }
};

DbSyncDbId SyncId(int64_t backupVersion, int64_t clientId, int32_t entryId)
{
    return DbSyncDbId(DbId(false, DbId::NEW_ID, 0, backupVersion, clientId, entryId));
}

TEST_F(SelectorFormTest, TheDefaultSelectionIs41BytesAndReadsBack)
{
    const Buffer stored = Data().Serialise();
    EXPECT_EQ(BytesOf(stored), Bytes().U32(21734).U32(0).U32(0).Id(true, -2, -2, -2).U32(0).bytes);
    EXPECT_EQ(stored.GetSize(), 41u);
    const Data read(stored);
    EXPECT_EQ(read.readOnlyMode, 0u);
    EXPECT_EQ(read.targetKind, 0u);
    EXPECT_TRUE(read.targetId == DbId::INVALID_ID);
    EXPECT_EQ(read.targetSelectorType.Val(), 0);
}

TEST_F(SelectorFormTest, StoredSelectionsRead)
{
    const struct {
        const char* name;
        Bytes bytes;
        uint32_t mode;
        uint32_t kind;
        bool invalidTarget;  // else the target (7, 42, entry)
        int32_t entry;
        int32_t type;
    } cases[] = {
        {"empty", Bytes(), 0, 0, true, 0, 0},
        {"unknown version", Bytes().U32(21735).U32(1).U32(0).Id(true, 7, 42, 5).U32(1), 0, 0, true, 0, 0},
        {"older version without mode (37 bytes)", Bytes().U32(21733).U32(1).U32(0).Id(true, 7, 42, 5), 0, 1, false, 5, 0},
        {"selector with mode", Bytes().U32(21734).U32(2).U32(static_cast<uint32_t>(-3)).Id(true, 7, 42, 9).U32(2), 2, 2,
         false, 9, -3},
        {"unknown mode kept", Bytes().U32(21734).U32(1).U32(0).Id(true, 7, 42, 5).U32(7), 7, 1, false, 5, 0},
        // An invalid target reads as no target in the inherited mode; the type stays.
        {"absent target", Bytes().U32(21734).U32(2).U32(static_cast<uint32_t>(-4)).Id(false, 0, 0, 0).U32(2), 0, 0, true,
         0, -4},
        {"invalid-id target", Bytes().U32(21734).U32(1).U32(0).Id(true, -2, -2, -2).U32(1), 0, 0, true, 0, 0},
        {"cut in the id", Bytes().U32(21734).U32(1).U32(0).Id(true, 7, 42, 5).Cut(20), 0, 0, true, 0, 0},
        {"cut before the mode", Bytes().U32(21734).U32(1).U32(0).Id(true, 7, 42, 5).U32(2).Cut(39), 0, 0, true, 0, 0},
    };
    for (const auto& c : cases) {
        const Data read(c.bytes.ToBuffer());
        EXPECT_EQ(read.readOnlyMode, c.mode) << c.name;
        EXPECT_EQ(read.targetKind, c.kind) << c.name;
        EXPECT_EQ(read.targetSelectorType.Val(), c.type) << c.name;
        if (c.invalidTarget) {
            EXPECT_TRUE(read.targetId == DbId::INVALID_ID) << c.name;
        } else {
            EXPECT_FALSE(read.targetId.HasNormal()) << c.name;
            EXPECT_TRUE(read.targetId == SyncId(7, 42, c.entry)) << c.name;
        }
    }
    const Buffer damaged = Bytes().U32(21734).U32(1).U32(0).U32(0x5D82B9).Cut(37).U32(0).ToBuffer();
    EXPECT_THROW(Data{damaged}, DeserialiseError);
}

TEST_F(SelectorFormTest, SelectionsRoundTripAndAnswerTheirTarget)
{
    Data selection;
    selection.readOnlyMode = Data::READ_ONLY_MODE;
    selection.targetKind = Data::SELECTOR_TARGET;
    selection.targetSelectorType = CW::SelectorType::From(-5);
    selection.targetId = SyncId(int64_t{1} << 40, -3, 11);
    const Buffer stored = selection.Serialise();
    EXPECT_EQ(BytesOf(stored),
              Bytes().U32(21734).U32(2).U32(static_cast<uint32_t>(-5)).Id(true, int64_t{1} << 40, -3, 11).U32(2).bytes);

    DbId id;
    CW::SelectorType type;
    EXPECT_TRUE(CW::SelectorSelection::IsLinkedToSelector(stored, id, type));
    EXPECT_TRUE(id == SyncId(int64_t{1} << 40, -3, 11));
    EXPECT_EQ(type.Val(), -5);
    EXPECT_FALSE(CW::SelectorSelection::IsLinkedToWindowEntry(stored, id));
    EXPECT_TRUE(id == DbId::INVALID_ID);
    EXPECT_EQ(CW::SelectorSelection::GetReadOnlyStatus(stored), 2u);

    selection.targetKind = Data::VIEW_TARGET;
    const Buffer view = selection.Serialise();
    EXPECT_TRUE(CW::SelectorSelection::IsLinkedToWindowEntry(view, id));
    EXPECT_TRUE(id == SyncId(int64_t{1} << 40, -3, 11));
    EXPECT_FALSE(CW::SelectorSelection::IsLinkedToSelector(view, id, type));
    EXPECT_TRUE(id == DbId::INVALID_ID);
    EXPECT_EQ(type.Val(), 0);
}

TEST_F(SelectorFormTest, ReadOnlyStateOfOneSelection)
{
    const struct {
        uint32_t mode;
        bool inherited;
        bool readOnly;
    } cases[] = {
        {0, false, false}, {0, true, true}, {1, true, false}, {1, false, false},
        {2, false, true},  {2, true, true}, {9, false, true},
    };
    for (const auto& c : cases) {
        Data selection;
        selection.readOnlyMode = c.mode;
        selection.targetKind = Data::VIEW_TARGET;
        selection.targetId = SyncId(7, 42, 5);
        const CW::SelectorSelection::Handler handler(selection.Serialise());
        EXPECT_EQ(handler.GetReadOnlyStatus(c.inherited), c.readOnly) << c.mode << " " << c.inherited;
    }
}

TEST_F(SelectorFormTest, DefaultSelectorBlobs)
{
    const Buffer selection = Data().Serialise();
    const std::vector<uint8_t> inner = BytesOf(selection);
    Bytes wrapped = Bytes().U32(0x119B9F3).U32(41);
    wrapped.bytes.insert(wrapped.bytes.end(), inner.begin(), inner.end());
    EXPECT_EQ(BytesOf(CW::DefaultSelector::WrapSelection(selection)), wrapped.bytes);

    const struct {
        const char* name;
        Bytes blob;
        std::vector<uint8_t> selection;
    } cases[] = {
        {"wrapped", wrapped, inner},
        {"empty", Bytes(), {}},
        {"another magic", Bytes().U32(0x119B9F4).U32(0), {}},
        {"magic only", Bytes().U32(0x119B9F3), {}},
        {"count past the end", Bytes().U32(0x119B9F3).U32(5).U8(1), {}},
        {"trailing bytes ignored", Bytes().U32(0x119B9F3).U32(2).U8(1).U8(2).U8(3), {1, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BytesOf(CW::DefaultSelector::ExtractSelection(c.blob.ToBuffer())), c.selection) << c.name;
}

}  // namespace
