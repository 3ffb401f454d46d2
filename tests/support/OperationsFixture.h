#pragma once
// A started controller for the edit operations, whose three data files and
// deletion marker can be made to fail at chosen writes, with helpers to build
// conflict-free shortcuts and to read the files back.

#include "support/ControllerFixture.h"

#include <optional>

namespace tav::test {

/// Lets a number of primary writes pass and fails every later one; -1 lets all pass.
struct WriteBudget {
    int remaining = -1;

    SecurePersistenceFile::FaultInjector injector()
    {
        return [this](PersistenceFaultPoint point) {
            if (point != PersistenceFaultPoint::writePrimary || remaining < 0)
                return;
            if (remaining == 0)
                throw InjectedFault();
            --remaining;
        };
    }
};

/// One way a commit is refused: what sets it up, the commit (true when refused) and the status text.
struct RefusalCase {
    const char* label;
    std::function<void()> arrange;
    std::function<bool(TAVController&)> commit;
    QString text;
};

inline const QString injectedFailure = QStringLiteral("Injected failure.");

/// An enabled shortcut on Command and the key `key`, so different keys never conflict.
inline ShortcutBinding keyShortcut(qint64 key, const QString& name)
{
    return makeBinding(ShortcutTrigger::keyboard({key}, ShortcutModifiers::command),
        ShortcutAction::keyboard(11, ShortcutModifiers::command), name);
}

inline ShortcutFolder namedFolder(const QString& name, qint64 sortOrder)
{
    return {QUuid::createUuid(), name, sortOrder, 100.0 + double(sortOrder), false};
}

class OperationsTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // Without permissions a refresh only stops the engine, which keeps the engine log short.
        setPermissions(false, false);
    }

    TAVControllerServices faultyServices()
    {
        TAVControllerServices s = services();
        s.store = ShortcutStore(SecurePersistenceFile(ShortcutStore::defaultFileURL(),
            SecurePersistenceFile::standardMaximumSize, shortcutWrites.injector()));
        s.folderStore = ShortcutFolderStore(SecurePersistenceFile(ShortcutFolderStore::defaultFileURL(),
            SecurePersistenceFile::standardMaximumSize, folderWrites.injector()));
        s.presetStore = ShortcutPresetStore(SecurePersistenceFile(ShortcutPresetStore::defaultFileURL(),
            SecurePersistenceFile::standardMaximumSize, presetWrites.injector()));
        s.folderTransactionStore = FolderDeletionTransactionStore(
            FolderDeletionTransactionStore::defaultFileURL(), [this](PersistenceFaultPoint point) {
                if (point == markerFault)
                    throw InjectedFault();
            });
        return s;
    }

    /// A started controller over whatever the test wrote, engine log cleared.
    TAVController& started()
    {
        makeController(faultyServices());
        controller->startIfNeeded();
        desktop.settle();
        engine->takeCalls();
        return *controller;
    }

    /// A started controller over these folders and shortcuts.
    TAVController& started(const QList<ShortcutFolder>& folders, const QList<ShortcutBinding>& bindings)
    {
        if (!folders.isEmpty())
            writeFolders(folders);
        if (!bindings.isEmpty())
            writeShortcuts(bindings);
        return started();
    }

    QList<ShortcutBinding> storedShortcuts() const
    {
        return ShortcutStore::decodeAndRepair(readBytes(dataPath(QStringLiteral("shortcuts.json")))).value;
    }
    QList<ShortcutFolder> storedFolders() const
    {
        return ShortcutFolderStore::decodeAndRepair(readBytes(dataPath(QStringLiteral("folders.json"))))
            .value;
    }
    QList<ShortcutPreset> storedPresets() const
    {
        return ShortcutPresetStore::decodeAndRepair(readBytes(dataPath(QStringLiteral("presets.json"))))
            .value;
    }
    bool markerExists() const { return exists(dataPath(QStringLiteral("folder-transaction.json"))); }

    WriteBudget shortcutWrites;
    WriteBudget folderWrites;
    WriteBudget presetWrites;
    std::optional<PersistenceFaultPoint> markerFault;
};

inline QStringList folderNames(const QList<ShortcutFolder>& folders)
{
    QStringList out;
    for (const ShortcutFolder& folder : folders)
        out.append(folder.name);
    return out;
}

} // namespace tav::test
