#pragma once
// The store of "presets.json": the user's custom presets as one guarded data
// file, read leniently (every repair explained in a note) and written strictly.

#include "TAV/model/ShortcutJSON.h"
#include "TAV/model/ShortcutPreset.h"
#include "TAV/storage/SecurePersistenceFile.h"

#include <QByteArray>
#include <QList>

namespace tav {

/// One stored preset as read, with defaults filled in and what the reader had to skip.
struct RecoverableShortcutPreset {
    ShortcutPreset preset;
    /// An element of "bindings" could not be read and was skipped.
    bool droppedBinding = false;
    /// "folders" was present and an element of it could not be read and was skipped.
    bool droppedFolder = false;
    /// The element has no "updatedAt" key.
    bool requiresRepair = false;

    /// Fails when a required key is missing or unreadable; see ShortcutPreset's JSON form.
    static ShortcutJSONResult<RecoverableShortcutPreset> decode(const QJsonValue& value);

    bool operator==(const RecoverableShortcutPreset&) const = default;
};

/// The readable elements of "presets.json", in file order.
struct LossyShortcutPresetArray {
    QList<RecoverableShortcutPreset> presets;
    bool droppedPreset = false;

    /// Fails only when the value is not an array.
    static ShortcutJSONResult<LossyShortcutPresetArray> decode(const QJsonValue& value);
};

/// All six keys of one preset, dates in the data files' form.
QJsonObject encode(const ShortcutPreset& preset);

class ShortcutPresetStore {
public:
    using Presets = QList<ShortcutPreset>;

    /// "presets.json" in the data directory.
    static QString defaultFileURL();

    explicit ShortcutPresetStore(
        SecurePersistenceFile persistenceFile = SecurePersistenceFile(defaultFileURL()));

    const SecurePersistenceFile& persistenceFile() const { return m_persistenceFile; }

    /// Every recoverable preset, repaired; the three note lists each hold a note once, sorted.
    /// Throws JSONReadError when the bytes are not a JSON array.
    static PersistenceDecoded<Presets> decodeAndRepair(const QByteArray& bytes);
    /// The list as one pretty-printed array with sorted keys and reference-second dates.
    static QByteArray encode(const Presets& presets);
    /// Throws the PersistenceError of the first preset that may not be written. Names up to
    /// 4000 characters and more than 500 shortcuts pass, so presets kept for recovery can be
    /// written back as they are.
    static void validateForPersistence(const Presets& presets);
    /// The three functions above, for the guarded load and save of the file.
    static const PersistenceCodec<Presets>& codec();

    /// The guarded load of the file, with an empty list as the default.
    PersistenceLoadResult<Presets> load() const;
    /// The guarded save (validation first); throws what stopped it.
    void save(
        const Presets& value, PersistenceFaultPoint faultPoint = PersistenceFaultPoint::writePrimary) const;

private:
    SecurePersistenceFile m_persistenceFile;
};

} // namespace tav
