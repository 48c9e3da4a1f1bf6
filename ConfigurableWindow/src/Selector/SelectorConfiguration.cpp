/*
 * Shared plumbing for a selector's stored row: it frames the configuration blob, creates and
 * removes the row, and finds the record a field lives in. A blob is a version word followed by
 * fields, so Read and Write must agree on that order, and the callbacks must read fields in the
 * order they were written. Nothing is kept between calls; state lives in the row, the blob and the
 * caller's variables.
 */
#include "ConfigurableWindow/src/Selector/SelectorConfiguration.h"

#include "ConfigurableWindow/src/Selector/Selector.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Selector/SelectorSelection.h"
#include "Utilities/MyException.h"
#include "Utilities/Serialisable.h"

namespace ConfigurableWindow {
namespace SelectorConfiguration {

bool Read(const Buffer& blob, uint32_t version, const std::function<void(const Buffer&)>& readFields)
{
    blob.ResetSeekPosition();
    // The version word takes 4 bytes, so a blob of exactly 4 holds a version and no field, and is
    // refused like an empty one.
    if (blob.GetSize() <= 4)
        return false;
    try {
        uint32_t word = 0;
        blob >> word;
        if (word != version)
            return false;
        // A failure midway leaves the fields already read changed, which is why false obliges the
        // caller to restore its defaults.
        readFields(blob);
        return true;
    } catch (const Buffer::InvalidIndex&) {
        return false;
    } catch (const DeserialiseError&) {
        return false;
    }
}

Buffer Write(uint32_t version, const std::function<void(Buffer&)>& writeFields)
{
    Buffer blob(100u);
    blob << version;
    writeFields(blob);
    return blob;
}

void ReadBuffer(const Buffer& source, Buffer& target)
{
    static_cast<Serialisable&>(target).Deserialise(source);
}

void WriteBuffer(Buffer& target, const Buffer& value)
{
    static_cast<const Serialisable&>(value).Serialise(target);
}

void Suppress(ConfigurableWindowSelectorAccess& row, std::initializer_list<const Buffer*> selections,
              const WindowId& windowId)
{
    for (const Buffer* selection : selections)
        SelectorSelection::SuppressTarget(*selection, windowId);
    // A row with the new or invalid id has nothing stored to remove, though its selections'
    // targets are still suppressed.
    if (Selector::IsStoredId(row.GetConfigurableWindowSelectorID()))
        row.Remove();
}

bool Create(DbId& selectorId, const WindowId& windowId, const SelectorType& type,
            const std::function<bool(const DbId& newId)>& showEditor)
{
    ConfigurableWindowSelectorAccess row{DbId(DbId::NEW_ID)};
    row.SetWindowId(windowId);
    row.SetSelectorType(type);
    // Saved before the editor opens, because the editor works on the row's id, read back just
    // below.
    row.Save(true);
    const DbId created = row.GetConfigurableWindowSelectorID();
    if (showEditor(created)) {
        selectorId = created;
        return true;
    }
    selectorId = DbId(DbId::INVALID_ID);
    ConfigurableWindowSelectorAccess(created).Remove();
    return false;
}

bool SameField(const Configuration::FieldEntry_t& field, const RelationPath& path, const TableId& table,
               const SubTableId& subTable, const SubTableIndex& subTableIndex)
{
    return field.path == path && field.tableId == table && field.subTableId == subTable &&
           field.subTableIndex == subTableIndex;
}

ConfigurableWindowDataAccess& FieldRecord(ConfigurableWindow* monitoring, ConfigurableWindow& window,
                                          const Configuration::FieldEntry_t& field, const DbStorageType& storage)
{
    // With no monitoring window the record is still returned, but no field is registered.
    if (monitoring != nullptr)
        monitoring->RegisterMonitoredFields(field.path, field.tableId, storage, field.subTableId);
    return window.GetDataAccessor(field.path, field.tableId);
}

}  // namespace SelectorConfiguration
}  // namespace ConfigurableWindow
