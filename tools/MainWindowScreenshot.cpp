// Renders the main window, as the application opens it, or one of its sheets and
// alerts into a PNG file so anyone can look at what TAV shows without a display:
//   QT_QPA_PLATFORM=offscreen tav_screenshot [--scheme dark|light] [--view VIEW]
//       [--size WIDTHxHEIGHT] [--starter] [--in-folder] [--scrolled] [--notice] [--state STATE]
//       [--shortcuts N] [--drag-marks] [--virtual-desktop] OUTPUT.png
// VIEW is main-window (the default), folder-name-sheet, delete-folder-alert,
// preset-manager-empty, preset-manager-one (one saved preset), preset-manager (several presets,
// the list scrolled), preset-error-alert,
// help-panel, recorder-states (the recorder controls in their states), or one card on the
// virtual desktop in the state STATE (--state): status-card (listening, paused,
// access-required, storage-warning, storage-error) or login-card (disabled,
// enabled, approval, error); the
// scheme (default light) is the one everything is drawn in; the size is the main
// window's (default 1180x800); --starter applies the Starter preset first; --in-folder opens
// the first folder; --scrolled scrolls the page half way; --notice starts with a damaged
// shortcut file, so the storage notice shows; --shortcuts N starts with N mixed shortcuts and
// scrolls the page to its middle; --virtual-desktop runs the main window and its sheets on the
// virtual desktop, whose key names are symbols, instead of the Linux desktop, whose are words.
// Every picture is of a window shown and laid out by the event loop, in the application palette
// of its scheme, as a desktop in that scheme shows it. It runs on fresh temporary data and
// configuration directories, never the user's.

#include "EditorScenes.h"
#include "RecorderStrip.h"
#include "TAV/controller/LaunchAtLoginManager.h"
#include "TAV/controller/TAVController.h"
#include "TAV/shell/HelpPanel.h"
#include "TAV/shell/TavimoApp.h"
#include "TAV/storage/ShortcutFolderStore.h"
#include "TAV/storage/ShortcutStore.h"
#include "TAV/windows/AlertDialog.h"
#include "TAV/windows/ContentAlert.h"
#include "TAV/windows/ContentView.h"
#include "TAV/windows/workspace/DragPreview.h"
#include "TAV/windows/FolderNameDialog.h"
#include "TAV/windows/presets/PresetManagerView.h"
#include "TAV/windows/look/SurfaceFrame.h"
#include "platform/linux/LinuxDesktop.h"
#include "platform/sim/SimLoginItemService.h"
#include "platform/sim/VirtualDesktop.h"
#include "fixtures/MixedShortcuts.h"
#include "fixtures/PrivateHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

class NoPrivacySettings final : public tav::platform::PrivacySettings {
public:
    void openPane(tav::platform::PrivacySettingsPane) override {}
};

constexpr const char* usage
    = "usage: tav_screenshot [--scheme dark|light] [--view VIEW] [--size WIDTHxHEIGHT]\n"
      "    [--starter] [--in-folder] [--scrolled] [--notice] [--state STATE] [--shortcuts N]\n"
      "    [--drag-marks] [--virtual-desktop] OUTPUT.png\n";

/// The palette a desktop in the scheme gives its applications.
QPalette schemePalette(bool dark)
{
    if (!dark)
        return QApplication::style()->standardPalette();
    QPalette palette;
    const QColor window(0x2b, 0x2d, 0x33), base(0x1f, 0x21, 0x26), text(0xee, 0xf0, 0xf4);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x8f, 0x99));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x2f, 0x7d, 0xf6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x5a, 0x9b, 0xff));
    palette.setColor(QPalette::Light, window.lighter(150));
    palette.setColor(QPalette::Midlight, window.lighter(125));
    palette.setColor(QPalette::Mid, window.darker(120));
    palette.setColor(QPalette::Dark, window.darker(150));
    palette.setColor(QPalette::Shadow, Qt::black);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(0x7a, 0x7e, 0x88));
    return palette;
}

/// Lets the event loop show, lay out and paint what is on screen, as it does between frames.
void settle()
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

/// What the screen shows of `widget`'s window: the event loop's own painting, not a fresh render.
QImage shownImage(QWidget& widget)
{
    QWidget& window = *widget.window();
    if (!window.isVisible())
        window.show();
    settle();
    if (QWindow* handle = window.windowHandle(); handle && handle->screen()) {
        QPixmap shot = handle->screen()->grabWindow(window.winId());
        if (!shot.isNull()) {
            if (&widget != &window)
                shot = shot.copy(QRect(widget.mapTo(&window, QPoint(0, 0)) * shot.devicePixelRatio(),
                    widget.size() * shot.devicePixelRatio()));
            return shot.toImage();
        }
    }
    return widget.grab().toImage();
}

/// Writes the picture and names the file; false when it could not.
bool save(const QImage& image, const QString& output)
{
    QDir().mkpath(QFileInfo(output).absolutePath());
    if (!image.save(output, "PNG")) {
        std::fprintf(stderr, "tav_screenshot: could not write %s\n", qPrintable(output));
        return false;
    }
    std::printf("%s\n", qPrintable(QFileInfo(output).absoluteFilePath()));
    return true;
}

/// A data file for the storage states, written before the controller loads.
void writeDataFile(const QString& name, const QByteArray& bytes)
{
    const QString directory = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/TAV");
    QDir().mkpath(directory);
    QFile file(directory + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

/// One card in a chosen state, over the virtual desktop and the simulated login item.
int renderCard(const QString& view, const QString& state, bool dark, const QString& output)
{
    tav::sim::VirtualDesktop desktop;
    tav::platform::SimLoginItemService loginItems;
    NoPrivacySettings panes;
    const bool granted = state != QLatin1String("access-required");
    desktop.input().setListenAccess(granted);
    desktop.input().setPostAccess(granted);
    if (state == QLatin1String("storage-warning")) {
        tav::ShortcutFolder folder{QUuid::createUuid(), QStringLiteral("Work"), 0, 100.0, false};
        QByteArray bytes = tav::ShortcutFolderStore::encode({folder});
        bytes.replace("\"Work\"", "\"  Work  \"");
        writeDataFile(QStringLiteral("folders.json"), bytes);
    } else if (state == QLatin1String("storage-error")) {
        writeDataFile(QStringLiteral("folders.json"), "not json");
    }
    if (state == QLatin1String("enabled"))
        loginItems.setStatus(tav::platform::LoginItemStatus::enabled);
    else if (state == QLatin1String("approval"))
        loginItems.setStatus(tav::platform::LoginItemStatus::requiresApproval);
    else if (state == QLatin1String("error"))
        loginItems.setRegistrationFails(true);

    tav::TavimoApp application(desktop.platform(), loginItems, panes, {{QStringLiteral("tav")}, false});
    application.launch();
    desktop.settle();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    desktop.settle();
    tav::ContentView* content = application.contentView();
    if (!content) {
        std::fprintf(stderr, "tav_screenshot: the main window did not open\n");
        return 1;
    }
    if (state == QLatin1String("paused"))
        application.controller()->beginCaptureSession(QUuid::createUuid());
    if (state == QLatin1String("error"))
        application.launchAtLogin()->setEnabled(true);
    content->setDark(dark);
    application.mainWindow()->resize(1180, 800);
    application.mainWindow()->show();
    desktop.settle();
    settle();
    QWidget* card = view == QLatin1String("status-card") ? static_cast<QWidget*>(content->statusCard())
                                                         : static_cast<QWidget*>(content->backgroundModeCard());
    return save(shownImage(*card), output) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid() || !tav::test::usePrivateHome(home.path()))
        return 2;

    QApplication app(argc, argv);
    QString output;
    QString view = QStringLiteral("main-window");
    bool dark = false;
    bool starter = false;
    // Opens the first folder, to show its shortcut rows.
    bool inFolder = false;
    // Scrolls the page half way, as a user does with the wheel.
    bool scrolled = false;
    // Starts with a damaged shortcut file, so the page opens with the storage notice.
    bool notice = false;
    // Shows the drag marks of a drag in progress, set directly (a drag itself needs a pointer).
    bool dragMarks = false;
    bool virtualDesktop = false;
    QString state;
    int shortcutCount = 0;
    QSize size(1180, 800);
    const QStringList arguments = app.arguments();
    const auto refuse = [](const QString& why) {
        std::fprintf(stderr, "tav_screenshot: %s\n%s", qPrintable(why), usage);
        return 2;
    };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool takesValue = argument == QLatin1String("--size") || argument == QLatin1String("--shortcuts")
            || argument == QLatin1String("--state") || argument == QLatin1String("--scheme")
            || argument == QLatin1String("--view");
        if (takesValue && i + 1 >= arguments.size())
            return refuse(argument + QStringLiteral(" needs a value"));
        if (argument == QLatin1String("--starter")) {
            starter = true;
        } else if (argument == QLatin1String("--in-folder")) {
            inFolder = true;
        } else if (argument == QLatin1String("--scrolled")) {
            scrolled = true;
        } else if (argument == QLatin1String("--notice")) {
            notice = true;
        } else if (argument == QLatin1String("--virtual-desktop")) {
            virtualDesktop = true;
        } else if (argument == QLatin1String("--drag-marks")) {
            dragMarks = true;
        } else if (argument == QLatin1String("--size")) {
            const QStringList parts = arguments[++i].split(QLatin1Char('x'));
            bool widthOk = false;
            bool heightOk = false;
            if (parts.size() == 2)
                size = QSize(parts[0].toInt(&widthOk), parts[1].toInt(&heightOk));
            if (!widthOk || !heightOk || size.width() <= 0 || size.height() <= 0)
                return refuse(QStringLiteral("the size is WIDTHxHEIGHT, not ") + arguments[i]);
        } else if (argument == QLatin1String("--shortcuts")) {
            bool ok = false;
            shortcutCount = arguments[++i].toInt(&ok);
            if (!ok || shortcutCount < 0 || shortcutCount > 5000)
                return refuse(QStringLiteral("the shortcut count is 0 to 5000, not ") + arguments[i]);
        } else if (argument == QLatin1String("--state")) {
            state = arguments[++i];
        } else if (argument == QLatin1String("--view")) {
            view = arguments[++i];
        } else if (argument == QLatin1String("--scheme")) {
            const QString value = arguments[++i];
            if (value != QLatin1String("dark") && value != QLatin1String("light"))
                return refuse(QStringLiteral("the scheme is dark or light, not ") + value);
            dark = value == QLatin1String("dark");
        } else if (argument.startsWith(QLatin1String("-"))) {
            return refuse(QStringLiteral("no option ") + argument);
        } else if (!output.isEmpty()) {
            return refuse(QStringLiteral("one output file, not ") + output + QStringLiteral(" and ") + argument);
        } else {
            output = argument;
        }
    }
    if (output.isEmpty())
        return refuse(QStringLiteral("no output file"));
    // What a desktop in the scheme hands every application, menus and fields included.
    QApplication::setPalette(schemePalette(dark));

    if (view == QLatin1String("status-card") || view == QLatin1String("login-card"))
        return renderCard(view, state, dark, output);

    if (shortcutCount > 0)
        tav::ShortcutStore().save(tav::test::mixedShortcuts(shortcutCount));
    if (notice)
        writeDataFile(QStringLiteral("shortcuts.json"), "not json");
    // Links and folders are not opened from here.
    std::optional<tav::platform::LinuxDesktop> linuxDesktop;
    std::optional<tav::sim::VirtualDesktop> simDesktop;
    tav::platform::SimLoginItemService simLoginItems;
    NoPrivacySettings simPanes;
    if (virtualDesktop)
        simDesktop.emplace();
    else
        linuxDesktop.emplace([](const QUrl&) { return false; });
    tav::TavimoApp application(simDesktop ? simDesktop->platform() : linuxDesktop->platform(),
        simDesktop ? static_cast<tav::platform::LoginItemService&>(simLoginItems)
                   : linuxDesktop->loginItems(),
        simDesktop ? static_cast<tav::platform::PrivacySettings&>(simPanes) : linuxDesktop->privacySettings(),
        {{QStringLiteral("tav")}, false});
    application.launch();
    if (simDesktop)
        simDesktop->settle();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    QMainWindow* window = application.mainWindow();
    if (!window) {
        std::fprintf(stderr, "tav_screenshot: the main window did not open\n");
        return 1;
    }
    if (starter)
        application.controller()->applyPreset(tav::PresetOption::starter());
    if (application.contentView())
        application.contentView()->setDark(dark);
    if (inFolder && application.contentView() && !application.controller()->folders().isEmpty())
        application.contentView()->openFolder(application.controller()->folders().first().id);
    if (dragMarks && application.contentView()) {
        tav::ContentView& view = *application.contentView();
        const QList<tav::ShortcutFolder>& folders = application.controller()->folders();
        const QList<tav::ShortcutBinding> shown = view.shownShortcuts();
        view.changeDragState([&](tav::ContentViewState& state) {
            if (!state.isAtRoot() && shown.size() >= 3) {
                // A shortcut of the folder dragged below the third row, over the breadcrumb's reach.
                state.draggedBindingID = shown[0].id;
                state.dropTargetBindingID = shown[2].id;
                state.rootShortcutDestinationTargeted = true;
            } else if (folders.size() >= 3) {
                // A folder dragged onto the third, and a shortcut's destination look on the second.
                state.draggedFolderID = folders[0].id;
                state.dropTargetFolderID = folders[2].id;
                state.shortcutFolderDestinationID = folders[1].id;
            }
        });
    }
    window->resize(size);
    window->show();
    settle();
    if (shortcutCount > 0 || scrolled) {
        if (auto* page = window->findChild<QScrollArea*>()) {
            QScrollBar* bar = page->verticalScrollBar();
            bar->setValue((bar->minimum() + bar->maximum()) / 2);
            settle();
        }
    }
    // The sheets and alerts open over the main window, as they do in the application.
    std::unique_ptr<QDialog> dialog;
    std::unique_ptr<QWidget> recorderStrip;
    if (view == QLatin1String("folder-name-sheet")) {
        dialog = std::make_unique<tav::FolderNameDialog>(*application.controller(), dark, QStringLiteral("New Folder"),
            QStringLiteral("Create"), QString(), [](const QString&) { return std::optional<QString>(); }, window);
    } else if (view == QLatin1String("delete-folder-alert")) {
        // A name that looks like markup shows that names are drawn verbatim.
        tav::ShortcutFolder folder;
        folder.id = QUuid::createUuid();
        folder.name = QStringLiteral("<b>R&D</b>");
        dialog = std::make_unique<tav::AlertDialog>(
            tav::contentAlertContent(tav::ContentAlert::deleteFolder(folder), 0), dark, window);
    } else if (tav::tools::isEditorScene(view)) {
        dialog = tav::tools::makeEditorScene(view, *application.controller(), dark, window);
    } else if (view.startsWith(QLatin1String("preset-"))) {
        // The sheet as "Manage Presets…" opens it; the rows are saved from the Starter layout.
        tav::TAVController& controller = *application.controller();
        if (view == QLatin1String("preset-manager-one")) {
            controller.applyPreset(tav::PresetOption::starter());
        } else if (view != QLatin1String("preset-manager-empty")) {
            controller.applyPreset(tav::PresetOption::starter());
            for (const QString& name : {QStringLiteral("<b>R&D</b> layout"), QStringLiteral("Work"),
                     QStringLiteral("Gaming"), QStringLiteral("Writing"), QStringLiteral("Video editing")})
                controller.savePreset(name);
        }
        application.contentView()->requestPresetManager();
        QCoreApplication::processEvents();
        tav::PresetManagerView* sheet = application.contentView()->presetManagerView();
        if (!sheet) {
            std::fprintf(stderr, "tav_screenshot: the preset manager did not open\n");
            return 1;
        }
        if (view == QLatin1String("preset-manager-one")) {
            // Saved from the open sheet, as a user saves the first one.
            settle();
            sheet->nameField()->setText(QStringLiteral("Work"));
            sheet->saveCurrentLayout();
            settle();
        }
        sheet->list()->verticalScrollBar()->setValue(sheet->list()->verticalScrollBar()->maximum());
        QWidget* shownSheet = sheet;
        if (view == QLatin1String("preset-error-alert")) {
            // A built-in preset's name is refused with the controller's sentence.
            sheet->nameField()->setText(QStringLiteral("Starter"));
            sheet->saveCurrentLayout();
            QCoreApplication::processEvents();
            if (sheet->alertDialog())
                shownSheet = sheet->alertDialog();
        } else if (view != QLatin1String("preset-manager") && view != QLatin1String("preset-manager-empty")
            && view != QLatin1String("preset-manager-one")) {
            std::fprintf(stderr, "tav_screenshot: no view named %s\n", qPrintable(view));
            return 2;
        }
        return save(shownImage(*shownSheet), output) ? 0 : 1;
    } else if (view == QLatin1String("help-panel")) {
        dialog = std::make_unique<tav::HelpPanel>(window, dark);
    } else if (view == QLatin1String("recorder-states")) {
        recorderStrip = tav::tools::makeRecorderStrip(dark);
    } else if (view == QLatin1String("drag-previews")) {
        // The folder image and a shortcut's enabled, paused and "§ as Hyper", one under the other.
        tav::ShortcutFolder folder{QUuid::createUuid(), QStringLiteral("Window Management"), 0, 0, false};
        tav::ShortcutBinding enabled;
        enabled.id = QUuid::createUuid();
        enabled.name = QStringLiteral("Copy Selection");
        enabled.trigger = tav::ShortcutTrigger::keyboard({8}, tav::ShortcutModifiers::command);
        enabled.action = tav::ShortcutAction::keyboard(8, tav::ShortcutModifiers::control);
        tav::ShortcutBinding paused = enabled;
        paused.name = QStringLiteral("Paused Shortcut");
        paused.isEnabled = false;
        tav::ShortcutBinding hyper = enabled;
        hyper.name = QStringLiteral("Section as Hyper");
        hyper.triggerInterpretation = tav::ShortcutTriggerInterpretation::sectionAsHyper();
        const qreal ratio = 2;
        QList<QPixmap> images = {tav::DragPreview::folderPreview(folder, 5, dark, ratio),
            tav::DragPreview::shortcutPreview(enabled, nullptr, dark, ratio),
            tav::DragPreview::shortcutPreview(paused, nullptr, dark, ratio),
            tav::DragPreview::shortcutPreview(hyper, nullptr, dark, ratio)};
        QImage sheet(QSize(760, 4 * 80 + 20) * ratio, QImage::Format_ARGB32_Premultiplied);
        sheet.setDevicePixelRatio(ratio);
        sheet.fill(dark ? QColor(20, 24, 36) : QColor(232, 238, 248));
        QPainter painter(&sheet);
        for (int i = 0; i < images.size(); ++i)
            painter.drawPixmap(QPointF(20, 20 + 80 * i), images[i]);
        painter.end();
        QDir().mkpath(QFileInfo(output).absolutePath());
        return sheet.save(output, "PNG") ? 0 : 1;
    } else if (view != QLatin1String("main-window")) {
        std::fprintf(stderr, "tav_screenshot: no view named %s\n", qPrintable(view));
        return 2;
    }
    QWidget* shown = recorderStrip ? recorderStrip.get() : window;
    if (dialog) {
        dialog->open();
        settle();
        shown = dialog.get();
    }
    return save(shownImage(*shown), output) ? 0 : 1;
}
