/*
 * Builds a small DICOMDIR for tests in two passes, because each record is linked to others by byte
 * offsets that are known only once the file has been laid out. The first pass saves the file with
 * zero links, the file is read back to learn where each record starts, and the second pass saves
 * it again with those positions. A final read-back confirms that the records still stand where the
 * links point. A dcmtk failure on the way becomes an exception naming the step, so a caller that
 * gets control back normally has a complete file.
 */
#include "tests/ConfigurableWindow/Bridges/DicomDirFixture.h"

#include <stdexcept>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcvrulup.h>

namespace testsupport {

namespace {

void Check(const OFCondition& condition, const char* what) {
    if (condition.bad())
        throw std::runtime_error(std::string(what) + ": " + condition.text());
}

// An offset element (VR "up", which the item's put functions do not take).
void PutOffset(DcmItem& item, const DcmTagKey& tag, Uint32 offset) {
    // Once the insert succeeds the item owns the element and deletes it. The true flag replaces an
    // element already stored under the same tag.
    auto* element = new DcmUnsignedLongOffset(DcmTag(tag));
    Check(element->putUint32(offset), "offset");
    Check(item.insert(element, true), "offset");
}

// The file offsets of the records, in list order, as dcmtk reads the file back.
std::vector<Uint32> RecordOffsets(const std::string& path) {
    DcmFileFormat file;
    Check(file.loadFile(path.c_str()), "reading the DICOMDIR back");
    DcmSequenceOfItems* sequence = nullptr;
    Check(file.getDataset()->findAndGetSequence(DCM_DirectoryRecordSequence, sequence), "the record sequence");
    std::vector<Uint32> offsets;
    for (DcmObject* item = sequence->nextInContainer(nullptr); item != nullptr; item = sequence->nextInContainer(item)) {
        // dcmtk builds directory records, which know their position in the file, when it parses
        // this sequence. The items created in Save are plain ones, so the offsets have to come
        // from a file read back.
        auto* record = dynamic_cast<DcmDirectoryRecord*>(item);
        if (record == nullptr)
            throw std::runtime_error("an item that is no directory record");
        offsets.push_back(record->getFileOffset());
    }
    return offsets;
}

// The file with every record's links taken from `offsets` (zeros on the first pass).
void Save(const std::string& path, const std::vector<DicomRecord_t>& records, const std::vector<Uint32>& offsets) {
    // An index of -1 means no such record and gives 0, which a DICOMDIR reads as the end of a
    // chain.
    const auto offsetOf = [&](int index) { return index < 0 || offsets.empty() ? Uint32(0) : offsets[index]; };
    // Per record its next sibling and first child; the root's first child at the end.
    std::vector<int> next(records.size(), -1), firstChild(records.size() + 1, -1), last(records.size() + 1, -1);
    // One pass links siblings through the last child seen per parent. With parents -1, 0, 0, -1
    // the root uses slot 4: next becomes 3, 2, -1, -1 and firstChild becomes 1, -1, -1, -1, 0. A
    // parent must be negative or a valid index of the list, since it is used as a subscript
    // unchecked.
    for (size_t i = 0; i < records.size(); ++i) {
        const size_t parent = records[i].parent < 0 ? records.size() : static_cast<size_t>(records[i].parent);
        if (last[parent] < 0)
            firstChild[parent] = static_cast<int>(i);
        else
            next[last[parent]] = static_cast<int>(i);
        last[parent] = static_cast<int>(i);
    }

    DcmFileFormat file;
    DcmMetaInfo& meta = *file.getMetaInfo();
    Check(meta.putAndInsertString(DCM_MediaStorageSOPClassUID, UID_MediaStorageDirectoryStorage), "meta");
    char uid[100];
    Check(meta.putAndInsertString(DCM_MediaStorageSOPInstanceUID, dcmGenerateUniqueIdentifier(uid)), "meta");
    DcmDataset& dataset = *file.getDataset();
    Check(dataset.putAndInsertString(DCM_FileSetID, "TEST"), "file set");
    PutOffset(dataset, DCM_OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity, offsetOf(firstChild[records.size()]));
    PutOffset(dataset, DCM_OffsetOfTheLastDirectoryRecordOfTheRootDirectoryEntity, offsetOf(last[records.size()]));
    Check(dataset.putAndInsertUint16(DCM_FileSetConsistencyFlag, 0), "consistency");
    // Created up front so that the sequence exists even for an empty record list; RecordOffsets
    // raises when it finds none.
    Check(dataset.insertEmptyElement(DCM_DirectoryRecordSequence), "record sequence");
    for (size_t i = 0; i < records.size(); ++i) {
        DcmItem* item = nullptr;
        // Item number -2 asks dcmtk to append a new item, which keeps the file's order equal to
        // the list's order and so lets offsets be looked up by record index.
        Check(dataset.findOrCreateSequenceItem(DCM_DirectoryRecordSequence, item, -2), "record");
        PutOffset(*item, DCM_OffsetOfTheNextDirectoryRecord, offsetOf(next[i]));
        Check(item->putAndInsertUint16(DCM_RecordInUseFlag, 0xFFFF), "in use");
        PutOffset(*item, DCM_OffsetOfReferencedLowerLevelDirectoryEntity, offsetOf(firstChild[i]));
        Check(item->putAndInsertString(DCM_DirectoryRecordType, records[i].type.c_str()), "type");
        if (!records[i].fileId.empty())
            Check(item->putAndInsertString(DCM_ReferencedFileID, records[i].fileId.c_str()), "file id");
        // These come last, so a value under a tag already set above replaces it.
        for (const auto& [tag, value] : records[i].values)
            Check(item->putAndInsertString(DcmTagKey(static_cast<Uint16>(tag.first), static_cast<Uint16>(tag.second)),
                                           value.c_str()),
                  "value");
    }
    // Both passes must use the same transfer syntax and length encoding, or the offsets learned
    // from the first would not fit the second.
    Check(file.saveFile(path.c_str(), EXS_LittleEndianExplicit, EET_ExplicitLength), "writing the DICOMDIR");
}

}  // namespace

void WriteDicomDir(const std::string& path, const std::vector<DicomRecord_t>& records) {
    // The links are byte offsets of the records: written once with zeros to learn them, then
    // again with them (fixed-size values, so nothing moves).
    Save(path, records, {});
    const std::vector<Uint32> offsets = RecordOffsets(path);
    if (offsets.size() != records.size())
        throw std::runtime_error("records lost on the way");
    Save(path, records, offsets);
    if (RecordOffsets(path) != offsets)
        throw std::runtime_error("the records moved between the two passes");
}

}  // namespace testsupport
