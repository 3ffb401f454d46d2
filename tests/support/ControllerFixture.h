#pragma once
// A controller over a temporary data directory, the virtual desktop's manual
// clock and permissions, a recording engine, a recording settings opener and
// a private settings file.

#include "TAV/controller/TAVController.h"
#include "platform/sim/VirtualDesktop.h"
#include "support/PersistenceFixtures.h"
#include "support/QtPrinters.h"
#include "support/RecordingEngine.h"
#include "fixtures/ShortcutFixtures.h"

#include <QSettings>

#include <cmath>
#include <memory>

namespace tav {

inline void PrintTo(const StatusLine& line, std::ostream* out)
{
    static const char* const kinds[] = {"ready", "success", "warning", "error"};
    *out << kinds[int(line.kind)] << " \"" << line.message.toStdString() << '"';
}

} // namespace tav

namespace tav::test {

// The controller's own texts that more than one test file expects.
inline const QString preparing = QStringLiteral("Preparing TAV…");
inline const QString listening = QStringLiteral("TAV is active and listening in the background.");
inline const QString addFirst = QStringLiteral("Add your first keyboard, mouse, or scroll shortcut.");
inline const QString paused = QStringLiteral("TAV capture is paused while you edit.");
// What loading the folder files written by writeRepairableFolders and writeGarbage says.
inline const QString foldersRepaired = QStringLiteral("A folder name or order value was repaired.");
inline const QString foldersUndecodable = QStringLiteral(
    "TAV could not decode folders.json, and no valid backup is available. The damaged data was not "
    "overwritten.");

class RecordingPrivacySettings final : public platform::PrivacySettings {
public:
    QList<platform::PrivacySettingsPane> opened;
    void openPane(platform::PrivacySettingsPane pane) override { opened.append(pane); }
};

/// The virtual desktop's permissions, noting the virtual time of every reading of listen access.
class ReadLoggingInputAccess final : public platform::InputAccess {
public:
    explicit ReadLoggingInputAccess(sim::VirtualDesktop& desktop)
        : m_desktop(desktop)
    {
    }

    /// Seconds since `origin` of each reading of listen access, to the millisecond.
    mutable QList<double> readTimes;
    double origin = 0;

    bool preflightListenAccess() const override
    {
        readTimes.append(std::round((m_desktop.now() - origin) * 1000) / 1000);
        return m_desktop.input().preflightListenAccess();
    }
    bool requestListenAccess() override { return m_desktop.input().requestListenAccess(); }
    bool preflightPostAccess() const override { return m_desktop.input().preflightPostAccess(); }
    bool requestPostAccess() override { return m_desktop.input().requestPostAccess(); }

private:
    sim::VirtualDesktop& m_desktop;
};

class ControllerTest : public DataHomeTest {
protected:
    void SetUp() override
    {
        DataHomeTest::SetUp();
        settingsPath = home() + QStringLiteral("/config/TAV.ini");
        settings = std::make_unique<QSettings>(settingsPath, QSettings::IniFormat);
    }

    void TearDown() override
    {
        controller.reset();
        DataHomeTest::TearDown();
    }

    /// The services the controller gets; the stores are read from the temporary data directory.
    TAVControllerServices services()
    {
        return TAVControllerServices{
            .scheduler = desktop.scheduler(),
            .inputAccess = access,
            .workspace = desktop.workspace(),
            .privacySettings = panes,
            .vocabulary = *vocabulary,
            .userDefaults = *settings,
            .isApplicationRunning = [this] { return applicationRunning; },
            .store = ShortcutStore(),
            .folderStore = ShortcutFolderStore(),
            .presetStore = ShortcutPresetStore(),
            .finishPendingFolderDeletion = {},
            .folderTransactionStore = FolderDeletionTransactionStore(),
        };
    }

    /// Replaces the controller; the previous one is gone before the new one loads.
    TAVController& makeController(TAVControllerServices withServices)
    {
        controller.reset();
        auto recording = std::make_unique<RecordingEngine>();
        engine = recording.get();
        log = recording->log;
        controller = std::make_unique<TAVController>(std::move(recording), std::move(withServices));
        return *controller;
    }
    TAVController& makeController() { return makeController(services()); }

    /// A controller that has started and settled, with the engine's log cleared.
    TAVController& startedController()
    {
        makeController();
        controller->startIfNeeded();
        desktop.settle();
        engine->takeCalls();
        return *controller;
    }

    void setPermissions(bool listen, bool post)
    {
        desktop.input().setListenAccess(listen);
        desktop.input().setPostAccess(post);
    }

    QString dataPath(const QString& name) const { return dataDirectory + QLatin1Char('/') + name; }
    void writeShortcuts(const QList<ShortcutBinding>& bindings)
    {
        writeRaw(dataPath(QStringLiteral("shortcuts.json")), ShortcutStore::encode(bindings));
    }
    void writeFolders(const QList<ShortcutFolder>& folders)
    {
        writeRaw(dataPath(QStringLiteral("folders.json")), ShortcutFolderStore::encode(folders));
    }
    void writePresets(const QList<ShortcutPreset>& presets)
    {
        writeRaw(dataPath(QStringLiteral("presets.json")), ShortcutPresetStore::encode(presets));
    }
    /// A folder whose name carries spaces, which the reader trims and notes.
    void writeRepairableFolders()
    {
        QByteArray bytes = ShortcutFolderStore::encode(numberedFolders(1));
        bytes.replace("\"Folder 0\"", "\"  Folder 0  \"");
        writeRaw(dataPath(QStringLiteral("folders.json")), bytes);
    }
    /// A file that is no JSON at all.
    void writeGarbage(const QString& name) { writeRaw(dataPath(name), "not json"); }

    /// Declared first: destroyed after the controller.
    sim::VirtualDesktop desktop;
    RecordingPrivacySettings panes;
    ReadLoggingInputAccess access{desktop};
    bool applicationRunning = false;
    /// The desktop's words the controller gets; set before making it.
    const platform::DesktopVocabulary* vocabulary = &platform::DesktopVocabulary::macOS();
    QString settingsPath;
    std::unique_ptr<QSettings> settings;
    /// Owned by the controller; `log` outlives it.
    RecordingEngine* engine = nullptr;
    std::shared_ptr<QStringList> log;
    std::unique_ptr<TAVController> controller;
};

} // namespace tav::test
