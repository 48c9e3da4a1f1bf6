#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"

class ConfigurableWindowDataAccess;
class wxWindow;

namespace ConfigurableWindow {

class ConfigurableWindow;

// What every selector kind does the same way with the configuration blob of its row and with
// the row itself; the kinds keep only their fields and quirks.
namespace SelectorConfiguration {

// Runs `readFields` on `blob` from its start, past its version word. False, with the kind's
// defaults to be restored by the caller, when the blob holds 4 bytes or fewer, its first word
// is not `version`, or `readFields` reads past the end (Buffer::InvalidIndex) or meets a
// rejected nested form (DeserialiseError). Any other exception passes.
bool Read(const Buffer& blob, uint32_t version, const std::function<void(const Buffer&)>& readFields);
// A new blob (capacity 100): `version`, then what `writeFields` appends.
Buffer Write(uint32_t version, const std::function<void(Buffer&)>& writeFields);

// A nested buffer's form: its byte count, then its bytes.
void ReadBuffer(const Buffer& source, Buffer& target);
void WriteBuffer(Buffer& target, const Buffer& value);

// Suppresses the targets of `selections` in their order, then removes `row` when it is stored.
void Suppress(ConfigurableWindowSelectorAccess& row, std::initializer_list<const Buffer*> selections,
              const WindowId& windowId);

// The creation contract of every kind: a new row of `type` for `windowId` is saved and
// `showEditor` runs on its id (with a Cancel button). Confirmed: `selectorId` is the row's id and
// true. Otherwise the row is removed, `selectorId` becomes DbId::INVALID_ID and false.
bool Create(DbId& selectorId, const WindowId& windowId, const SelectorType& type,
            const std::function<bool(const DbId& newId)>& showEditor);

// Whether `field` is the field named by the other arguments (its type is not compared).
bool SameField(const Configuration::FieldEntry_t& field, const RelationPath& path, const TableId& table,
               const SubTableId& subTable, const SubTableIndex& subTableIndex);
// The record of `window` that holds `field`, after registering the field, in bank `storage`,
// as monitored by `monitoring` when there is one (the window a selector was made for).
// GetDataAccessor's errors pass.
ConfigurableWindowDataAccess& FieldRecord(ConfigurableWindow* monitoring, ConfigurableWindow& window,
                                          const Configuration::FieldEntry_t& field, const DbStorageType& storage);

}  // namespace SelectorConfiguration
}  // namespace ConfigurableWindow
