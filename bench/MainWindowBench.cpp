// The main window over a controller with 2000 mixed shortcuts on the offscreen
// platform: building it and painting the first frame, opening a folder of all
// of them and returning, the repaint after a toggle, one toggle from the
// switch's click to the repainted frame with its guarded save, a drag's hover
// step and a keystroke in the editor. Apart from the first frame, a frame is
// the event loop's own paint of what changed, as a user sees it, not a grab of
// the whole window.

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
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyleHints>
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

/// Counts the paint events a widget receives, so a benchmark can wait for the event loop's frame.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QWidget& widget)
        : m_widget(&widget)
    {
        widget.installEventFilter(this);
    }
    ~PaintWatch() override
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }

    int paints() const { return m_paints; }
    /// Runs the event loop until the widget has been painted more than `before` times; false when
    /// a second passes without, so a change that repaints nothing cannot pass for a fast frame.
    bool paintedSince(int before)
    {
        const QDeadlineTimer deadline(1000);
        while (m_paints <= before) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents();
        }
        return true;
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_paints;
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    int m_paints = 0;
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
    /// Paints the whole window as it stands, synchronously.
    void frame()
    {
        QPixmap pixmap = window->grab();
        benchmark::DoNotOptimize(pixmap);
    }
    /// Lets the event loop finish what is pending (the shown window's own first paint included),
    /// so the next measured frame paints only its own change; a pass's work may post more (a
    /// delayed layout, then its paint).
    static void idle()
    {
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
    }
    WorkspaceListView& list() const { return *view->workspace()->listView(); }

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

/// The frame of one measured change: waits, timed, for the event loop to paint the watched widget,
/// then pauses the timing and lets the loop go idle, so the next change paints only its own. Fails
/// the benchmark when nothing was painted; the timing is left paused either way.
bool framedThenPaused(benchmark::State& state, PaintWatch& watch, int before, const char* nothingPainted)
{
    const bool painted = watch.paintedSince(before);
    state.PauseTiming();
    if (!painted) {
        state.SkipWithError(nothingPainted);
        return false;
    }
    Session::idle();
    return true;
}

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

/// Opening the folder up to the event loop's repaint of its list; the way back is untimed.
void BM_OpenFolderOf2000(benchmark::State& state)
{
    Session session(true);
    session.show();
    Session::idle();
    PaintWatch list(*session.list().viewport());
    for (auto _ : state) {
        const int before = list.paints();
        session.view->openFolder(*session.folder);
        if (!framedThenPaused(state, list, before, "opening the folder repainted nothing"))
            break;
        session.view->returnToRoot();
        Session::idle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenFolderOf2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReturnFromFolderOf2000(benchmark::State& state)
{
    Session session(true);
    session.show();
    Session::idle();
    PaintWatch list(*session.list().viewport());
    for (auto _ : state) {
        state.PauseTiming();
        session.view->openFolder(*session.folder);
        Session::idle();
        state.ResumeTiming();
        const int before = list.paints();
        session.view->returnToRoot();
        if (!framedThenPaused(state, list, before, "returning from the folder repainted nothing"))
            break;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReturnFromFolderOf2000)->Unit(benchmark::kMillisecond)->UseRealTime();

/// After one toggle: the windows' answer to what the toggle publishes and the event loop's
/// repaint of what changed. The toggle itself and its save happen out of the windows' hearing,
/// untimed; its signals are then given to the windows in the order the controller gives them.
void BM_DerivedStateToFrame(benchmark::State& state)
{
    Session session(false);
    session.show();
    Session::idle();
    PaintWatch list(*session.list().viewport());
    TAVController& controller = *session.controller;
    const QUuid id = controller.bindings().first().id;
    for (auto _ : state) {
        state.PauseTiming();
        {
            const QSignalBlocker unheard(controller);
            controller.setShortcutEnabled(id, !controller.bindings().first().isEnabled);
            session.desktop.settle();
        }
        state.ResumeTiming();
        const int before = list.paints();
        emit controller.bindingsChanged();
        emit controller.derivedStateChanged();
        emit controller.statusMessageChanged(controller.statusMessage());
        if (!framedThenPaused(state, list, before, "the toggle repainted nothing"))
            break;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DerivedStateToFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

/// One toggle end to end: the click on the first row's switch, delivered through the window as
/// the desktop's would be, the guarded save, and the event loop's repaint of the row. Every
/// click must toggle: one that does not fails the benchmark instead of passing for a fast one.
void BM_ToggleEndToEnd(benchmark::State& state)
{
    Session session(false);
    session.show();
    Session::idle();
    WorkspaceListView& list = session.list();
    PaintWatch paints(*list.viewport());
    QWindow& window = *session.window->windowHandle();
    const QUuid id = session.controller->bindings().first().id;
    const auto isEnabled = [&] { return session.controller->binding(id)->isEnabled; };
    // Each press comes later than the double-click interval after the last one, in the events'
    // own time, from which the double click is judged; so every click is a single click.
    const int apart = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1;
    qint64 toggles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The row may have moved or been rebuilt since the last click.
        const int row = *list.listModel().indexOf(id);
        const QPoint at
            = list.viewport()->mapTo(session.window.get(), list.zoneCentre(row, int(RowZone::switchFace)));
        const bool before = isEnabled();
        const int painted = paints.paints();
        state.ResumeTiming();
        QTest::mouseClick(&window, Qt::LeftButton, {}, at, apart);
        session.desktop.settle();
        if (isEnabled() == before) {
            state.SkipWithError("a click did not toggle the shortcut");
            break;
        }
        if (!framedThenPaused(state, paints, painted, "the toggle repainted nothing"))
            break;
        ++toggles;
        state.ResumeTiming();
    }
    state.counters["toggles"] = double(toggles);
}
BENCHMARK(BM_ToggleEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

/// One step of a shortcut dragged over the 2000-row list: the pointer moves from one row to the
/// next, so one target's capsule goes and the next one's comes, and the event loop repaints the
/// two rows around them.
void BM_DragHoverStep(benchmark::State& state)
{
    Session session(false);
    session.show();
    const QList<ShortcutBinding>& bindings = session.controller->bindings();
    const QUuid dragged = bindings[0].id;
    session.view->changeDragState([&](ContentViewState& s) { s.draggedBindingID = dragged; });
    Session::idle();
    PaintWatch list(*session.list().viewport());
    qsizetype target = 3;
    for (auto _ : state) {
        target = target == 3 ? 4 : 3;
        const QUuid id = bindings[target].id;
        const int before = list.paints();
        session.view->changeDragState([&](ContentViewState& s) { s.dropTargetBindingID = id; });
        if (!framedThenPaused(state, list, before, "the hover repainted nothing"))
            break;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DragHoverStep)->Unit(benchmark::kMillisecond)->UseRealTime();

/// One keystroke in the editor's name field over 2000 stored shortcuts, typed as a key event: the
/// state changes, is validated (the conflict test included), the sheet refreshes and the event
/// loop repaints the field.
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
    QLineEdit& field = *sheet.nameField();
    field.setFocus();
    field.end(false);
    Session::idle();
    PaintWatch paints(field);
    const QString name = field.text();
    bool typed = false;
    for (auto _ : state) {
        const int before = paints.paints();
        // A letter, then its deletion, so the name keeps its length.
        QTest::keyClick(&field, typed ? Qt::Key_Backspace : Qt::Key_X);
        typed = !typed;
        session.desktop.settle();
        if (field.text() != (typed ? name + QLatin1Char('x') : name)) {
            state.SkipWithError("the keystroke did not reach the name");
            break;
        }
        if (!framedThenPaused(state, paints, before, "the keystroke repainted nothing"))
            break;
        state.ResumeTiming();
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
