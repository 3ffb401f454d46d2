// The main window over a controller with 2000 mixed shortcuts on the offscreen
// platform: building it and painting the first frame, opening a folder of all
// of them and returning, the repaint after a toggle, and one toggle from the
// switch's click to the repainted frame with its guarded save.

#include "TAV/controller/LaunchAtLoginManager.h"
#include "TAV/controller/TAVController.h"
#include "TAV/model/ShortcutFolder.h"
#include "TAV/windows/AlertDialog.h"
#include "TAV/windows/editor/BindingEditorView.h"
#include "TAV/windows/ContentView.h"
#include "TAV/windows/FolderNameDialog.h"
#include "TAV/windows/workspace/ShortcutWorkspace.h"
#include "TAV/windows/workspace/WorkspaceListModel.h"
#include "TAV/windows/workspace/WorkspaceListView.h"
#include "platform/sim/SimLoginItemService.h"
#include "platform/sim/VirtualDesktop.h"
#include "fixtures/MixedShortcuts.h"
#include "support/RecordingEngine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace tav;

namespace {

class NoPanes final : public platform::PrivacySettings {
public:
    void openPane(platform::PrivacySettingsPane) override { }
};

/// A started controller over 2000 shortcuts, at the root or all in one folder, and the window.
struct Session {
    explicit Session(bool inFolder)
    {
        QDir(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/TAV")).removeRecursively();
        QList<ShortcutBinding> shortcuts = test::mixedShortcuts(2000);
        QList<ShortcutFolder> folders;
        if (inFolder) {
            ShortcutFolder everything;
            everything.id = QUuid::createUuid();
            everything.name = QStringLiteral("Everything");
            folders << everything;
            for (ShortcutBinding& b : shortcuts)
                b.folderID = folders.first().id;
        }
        const ShortcutFolderStore folderStore;
        folderStore.persistenceFile().ensureDirectory();
        folderStore.persistenceFile().atomicWrite(
            ShortcutFolderStore::encode(folders), folderStore.persistenceFile().fileURL());
        ShortcutStore().save(shortcuts);
        folder = inFolder ? std::optional<QUuid>(folders.first().id) : std::nullopt;
        controller = std::make_unique<TAVController>(std::make_unique<test::RecordingEngine>(),
            TAVControllerServices{
                .scheduler = desktop.scheduler(),
                .inputAccess = desktop.input(),
                .workspace = desktop.workspace(),
                .privacySettings = panes,
                .vocabulary = platform::DesktopVocabulary::macOS(),
                .userDefaults = settings,
                .isApplicationRunning = [] { return true; },
                .store = ShortcutStore(),
                .folderStore = ShortcutFolderStore(),
                .presetStore = ShortcutPresetStore(),
                .finishPendingFolderDeletion = {},
            });
        controller->startIfNeeded();
        desktop.settle();
    }
    ~Session()
    {
        window.reset();
        controller.reset();
    }

    /// Builds the window and paints its first frame.
    void show()
    {
        window = std::make_unique<QMainWindow>();
        view = new ContentView(
            *controller, WindowServices{desktop.scheduler(), desktop.workspace(), launchAtLogin, false});
        window->setCentralWidget(view);
        window->resize(1180, 800);
        window->show();
        desktop.settle();
        frame();
    }
    /// Paints the window as it stands, synchronously.
    void frame()
    {
        QPixmap pixmap = window->grab();
        benchmark::DoNotOptimize(pixmap);
    }
    /// Paints what changed since the last frame, as the event loop does.
    void paintChanges()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::sendPostedEvents(window.get(), QEvent::UpdateRequest);
        QCoreApplication::processEvents();
    }

    sim::VirtualDesktop desktop;
    NoPanes panes;
    QTemporaryDir settingsDir;
    QSettings settings{settingsDir.filePath(QStringLiteral("TAV.ini")), QSettings::IniFormat};
    platform::SimLoginItemService loginItems;
    LaunchAtLoginManager launchAtLogin{loginItems, platform::DesktopVocabulary::macOS()};
    std::unique_ptr<TAVController> controller;
    std::unique_ptr<QMainWindow> window;
    ContentView* view = nullptr;
    std::optional<QUuid> folder;
};

void BM_BuildAndFirstFrame(benchmark::State& state)
{
    Session session(false);
    for (auto _ : state) {
        session.show();
        state.PauseTiming();
        session.window.reset();
        session.desktop.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildAndFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenFolderOf2000(benchmark::State& state)
{
    Session session(true);
    session.show();
    for (auto _ : state) {
        session.view->openFolder(*session.folder);
        session.frame();
        state.PauseTiming();
        session.view->returnToRoot();
        session.frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenFolderOf2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReturnFromFolderOf2000(benchmark::State& state)
{
    Session session(true);
    session.show();
    for (auto _ : state) {
        state.PauseTiming();
        session.view->openFolder(*session.folder);
        session.frame();
        state.ResumeTiming();
        session.view->returnToRoot();
        session.frame();
    }
}
BENCHMARK(BM_ReturnFromFolderOf2000)->Unit(benchmark::kMillisecond)->UseRealTime();

/// After one toggle: the windows' answer to derivedStateChanged and the repainted frame.
void BM_DerivedStateToFrame(benchmark::State& state)
{
    Session session(false);
    session.show();
    const QUuid id = session.controller->bindings().first().id;
    bool enabled = false;
    for (auto _ : state) {
        state.PauseTiming();
        session.controller->setShortcutEnabled(id, enabled);
        enabled = !enabled;
        session.frame();
        state.ResumeTiming();
        emit session.controller->derivedStateChanged();
        session.frame();
    }
}
BENCHMARK(BM_DerivedStateToFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

/// One toggle end to end: the click on the first row's switch, the guarded save, the frame.
void BM_ToggleEndToEnd(benchmark::State& state)
{
    Session session(false);
    session.show();
    WorkspaceListView& list = *session.view->workspace()->listView();
    const QPoint switchFace = list.zoneCentre(0, int(RowZone::switchFace));
    const bool before = session.controller->bindings().first().isEnabled;
    for (auto _ : state) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, switchFace);
        session.desktop.settle();
        session.frame();
    }
    if (session.controller->bindings().first().isEnabled == before && state.iterations() % 2 == 1)
        state.SkipWithError("the click did not toggle the shortcut");
}
BENCHMARK(BM_ToggleEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

/// One step of a shortcut dragged over the 2000-row list: the pointer moves from one row to the
/// next, so one target's capsule goes and the next one's comes, and what changed is repainted (a
/// hover repaints two rows, not the window, so this frame is not a grab of the whole window).
void BM_DragHoverStep(benchmark::State& state)
{
    Session session(false);
    session.show();
    const QList<ShortcutBinding>& bindings = session.controller->bindings();
    const QUuid dragged = bindings[0].id;
    session.view->changeDragState([&](ContentViewState& s) { s.draggedBindingID = dragged; });
    session.frame();
    qsizetype target = 3;
    for (auto _ : state) {
        target = target == 3 ? 4 : 3;
        const QUuid id = bindings[target].id;
        session.view->changeDragState([&](ContentViewState& s) { s.dropTargetBindingID = id; });
        session.paintChanges();
    }
}
BENCHMARK(BM_DragHoverStep)->Unit(benchmark::kMillisecond)->UseRealTime();

/// One keystroke in the editor's name field over 2000 stored shortcuts: the state changes, is
/// validated (the conflict test included) and the sheet refreshes and repaints what changed.
void BM_EditorKeystroke(benchmark::State& state)
{
    Session session(false);
    session.show();
    platform::RecorderPlatform recorder = session.desktop.recorderPlatform();
    const QList<ShortcutBinding>& stored = session.controller->bindings();
    // The shortcut with the widest scope: the most conflict keys to look up on each change.
    const ShortcutBinding widest
        = *std::max_element(stored.begin(), stored.end(), [](const auto& a, const auto& b) {
              return a.applicationScope.applications.size() < b.applicationScope.applications.size();
          });
    BindingEditorView sheet(
        *session.controller, BindingEditorView::Services{recorder}, widest,
        [](const ShortcutBinding&) { return std::optional<QString>(); }, session.window.get());
    sheet.open();
    session.desktop.settle();
    const QString name = sheet.nameField()->text();
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        sheet.nameField()->setText(longer ? name + QLatin1Char('x') : name);
        session.desktop.settle();
        session.paintChanges();
    }
}
BENCHMARK(BM_EditorKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The stores write into a throw-away data directory, never the user's.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary directory\n");
        return 1;
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
