// The layers' include rules, checked over the source tree. The libraries' link lines keep a layer
// from calling what it may not use; these rules also catch a header included for its inline code
// or its types alone, which the linker never sees.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

/// Where a file stands in the layering, from its path below the project root.
enum class Layer { model, storage, engine, controller, windows, shell, platform, platformSim, platformLinux };

// Serves for including files and for quoted headers alike, since the project's headers are spelled
// from the same root. Paths outside the listed folders, such as those under tools/ or support/,
// have no layer, and violation() then applies no layer rule to them.
std::optional<Layer> layerOf(const QString& path)
{
    // The order matters because the first matching prefix wins. "platform/sim/VirtualInput.h" also
    // starts with "platform/", so the general entry has to come after the two specific ones, or
    // both desktops would count as plain interfaces.
    static const std::pair<const char*, Layer> prefixes[] = {
        {"TAV/model/", Layer::model},
        {"TAV/storage/", Layer::storage},
        {"TAV/engine/", Layer::engine},
        {"TAV/controller/", Layer::controller},
        {"TAV/windows/", Layer::windows},
        {"TAV/shell/", Layer::shell},
        {"TAV/main.cpp", Layer::shell},
        {"platform/sim/", Layer::platformSim},
        {"platform/linux/", Layer::platformLinux},
        {"platform/", Layer::platform},
    };
    for (const auto& [prefix, layer] : prefixes)
        if (path.startsWith(QLatin1String(prefix)))
            return layer;
    return std::nullopt;
}

/// Where a file of the windows stands: "" for the window itself at the top of `TAV/windows/`, else
/// the room (one folder per thing the user works with) it lies in; nothing for a folder that is no room.
std::optional<QString> windowsRoomOf(const QString& path)
{
    // The names are compared with case, so "Workspace" is not a room. A new room has to be added
    // here before files may lie in it.
    static const char* const rooms[] = {"workspace", "cards", "editor", "recorder", "presets", "look"};
    // The prefix is cut off by length without being checked, so callers must first know that the
    // path belongs to the windows layer.
    const QString inWindows = path.mid(qsizetype(std::strlen("TAV/windows/")));
    const qsizetype slash = inWindows.indexOf(QLatin1Char('/'));
    // A null string inside the optional means the top of the windows, which is a valid place. An
    // empty optional means no valid place, so callers must test for a value and not for an empty
    // string.
    if (slash < 0)
        return QString();
    const QString room = inWindows.left(slash);
    // The second condition refuses deeper folders: in "workspace/rows/WorkspaceRows.h" the room is
    // known, but another slash follows it.
    for (const char* known : rooms)
        if (room == QLatin1String(known) && inWindows.indexOf(QLatin1Char('/'), slash + 1) < 0)
            return room;
    return std::nullopt;
}

/// Why a source file of the windows lies where it may not, or nothing when it may.
std::optional<QString> misplaced(const QString& file)
{
    if (layerOf(file) != Layer::windows || file == QLatin1String("TAV/windows/CMakeLists.txt"))
        return std::nullopt;
    if (!windowsRoomOf(file))
        return QStringLiteral("a file of the windows lies at their top or in one of their rooms");
    return std::nullopt;
}

/// Which Qt module a Qt header belongs to: the include directory that has it.
enum class QtModule { core, gui, widgets, other };

QtModule qtModuleOf(const QString& header)
{
    const QString root = QStringLiteral(TAV_QT_INCLUDE_ROOT);
    // A header written with its module, such as "QtWidgets/QMenu", is settled by its first part
    // without touching the disk. Modules other than these three count as other.
    if (const qsizetype slash = header.indexOf(QLatin1Char('/')); slash > 0) {
        const QString module = header.left(slash);
        if (module == QLatin1String("QtCore"))
            return QtModule::core;
        if (module == QLatin1String("QtGui"))
            return QtModule::gui;
        if (module == QLatin1String("QtWidgets"))
            return QtModule::widgets;
        return QtModule::other;
    }
    // A bare name such as "QWidget" does not tell its module, so the installed include directories
    // are searched for it. A header found in none of them is other, which the layers limited to
    // QtCore may not use.
    if (QFileInfo::exists(root + QStringLiteral("/QtCore/") + header))
        return QtModule::core;
    if (QFileInfo::exists(root + QStringLiteral("/QtGui/") + header))
        return QtModule::gui;
    if (QFileInfo::exists(root + QStringLiteral("/QtWidgets/") + header))
        return QtModule::widgets;
    return QtModule::other;
}

/// Why `file` may not include `header`, or nothing when it may. `quoted` tells `#include "…"`
/// (the project's own headers) from `#include <…>`.
std::optional<QString> violation(const QString& file, const QString& header, bool quoted)
{
    // Has to come before the layer lookup: files under tools/ have no layer and would be let
    // through at the next return. Other headers remain open to them, so a tool may include
    // ContentView.h.
    if (file.startsWith(QLatin1String("tools/")) && quoted && header.startsWith(QLatin1String("support/")))
        return QStringLiteral("the tools share fixtures/ with the tests, never the tests' own support");
    const std::optional<Layer> layer = layerOf(file);
    if (!layer)
        return std::nullopt;
    const bool belowTheWindows = *layer != Layer::shell && *layer != Layer::windows;

    if (!quoted) {
        // Headers in angle brackets that do not start with a capital Q are not Qt's and pass. The
        // comparison is case-sensitive, so <queue> is not taken for one.
        if (!header.startsWith(QLatin1Char('Q')))
            return std::nullopt;
        const QtModule module = qtModuleOf(header);
        // Checked before the QtCore rule to give the more precise reason. For the Linux desktop it
        // is also the only Qt limit, as that layer is exempt from the rule below: QDesktopServices
        // passes there and QMessageBox does not.
        if (module == QtModule::widgets && belowTheWindows)
            return QStringLiteral("QtWidgets is for the shell and the windows only");
        const bool coreOnly = *layer != Layer::shell && *layer != Layer::windows && *layer != Layer::platformLinux;
        // Anything that is not QtCore is refused here, including modules that qtModuleOf() reports
        // as other.
        if (module != QtModule::core && coreOnly)
            return QStringLiteral("this layer uses QtCore only");
        return std::nullopt;
    }

    // A quoted header is judged by its spelling alone. One written without its path from the
    // project root has no layer and passes.
    const std::optional<Layer> target = layerOf(header);
    if (!target)
        return std::nullopt; // test support and the like
    // The content view is the top of the windows: what lies below it asks it through a host
    // interface (the workspace's WorkspaceHost, the recorder's ShortcutRecorderHost).
    if (*layer == Layer::windows && header == QLatin1String("TAV/windows/ContentView.h")
        && file != QLatin1String("TAV/windows/ContentView.cpp"))
        return QStringLiteral("only the window itself includes ContentView.h");
    // The look is the bottom of the windows: every room may use it, it uses none.
    if (*layer == Layer::windows && *target == Layer::windows && windowsRoomOf(file) == QLatin1String("look")
        && windowsRoomOf(header) != QLatin1String("look"))
        return QStringLiteral("the look uses no other part of the windows");
    // The general table comes last because it lets the windows include each other freely. The two
    // narrower rules above would have no effect after it.
    const auto allowed = [&]() -> bool {
        switch (*layer) {
        case Layer::platform:
            return *target == Layer::platform;
        case Layer::platformSim:
            return *target == Layer::platform || *target == Layer::platformSim;
        case Layer::platformLinux:
            return *target == Layer::platform || *target == Layer::platformLinux;
        case Layer::model:
            return *target == Layer::model || *target == Layer::platform;
        case Layer::storage:
            return *target == Layer::model || *target == Layer::storage || *target == Layer::platform;
        case Layer::engine:
            return *target == Layer::model || *target == Layer::engine || *target == Layer::platform;
        // The two layers share one list, and the conditions on the layer inside it add what only
        // the windows may use. Engine headers are matched by full name, so GlobalShortcutEngine.h
        // stays forbidden while its interface is allowed.
        case Layer::controller:
        case Layer::windows:
            // The engine is reached through its interface only.
            return *target == Layer::model || *target == Layer::storage || *target == Layer::controller
                || (*target == Layer::windows && *layer == Layer::windows) || *target == Layer::platform
                || header == QLatin1String("TAV/engine/GlobalShortcutEngineInterface.h")
                // The recorder screens TAV's own events by the engine's marker.
                || (*layer == Layer::windows && header == QLatin1String("TAV/engine/SyntheticEventMarker.h"));
        // The shell puts the program together and may use every layer except the virtual desktop.
        case Layer::shell:
            return *target != Layer::platformSim;
        }
        // The switch names every Layer value, so none of them gets here. A value added to the enum
        // without a case would be refused.
        return false;
    }();
    if (allowed)
        return std::nullopt;
    return QStringLiteral("a layer this one may not use");
}

TEST(IncludeLayeringTest, RulesTellAllowedFromForbiddenIncludes)
{
    struct Case {
        const char* file;
        const char* header;
        bool quoted;
        bool allowed;
    };
    // The rules see these paths only as text, so the project files named here need not exist. Bare
    // Qt names are the exception, as they are looked up among the installed Qt headers.
    const Case cases[] = {
        {"TAV/engine/GlobalShortcutEngine.cpp", "TAV/model/ShortcutBinding.h", true, true},
        {"TAV/engine/GlobalShortcutEngine.cpp", "TAV/storage/ShortcutStore.h", true, false},
        {"TAV/engine/GlobalShortcutEngine.cpp", "TAV/controller/TAVController.h", true, false},
        {"TAV/engine/GlobalShortcutEngine.cpp", "platform/EventTap.h", true, true},
        {"TAV/engine/GlobalShortcutEngine.cpp", "platform/sim/VirtualDesktop.h", true, false},
        {"TAV/model/ShortcutBinding.h", "TAV/storage/SecurePersistenceFile.h", true, false},
        {"TAV/model/ShortcutApplication.h", "platform/ApplicationBundleReader.h", true, true},
        {"TAV/storage/ShortcutStore.h", "TAV/engine/GlobalShortcutEngine.h", true, false},
        {"TAV/controller/TAVController.h", "TAV/engine/GlobalShortcutEngineInterface.h", true, true},
        {"TAV/controller/TAVController.cpp", "TAV/engine/GlobalShortcutEngine.h", true, false},
        {"TAV/controller/TAVController.cpp", "TAV/shell/TavimoApp.h", true, false},
        {"TAV/controller/TAVController.h", "TAV/storage/ShortcutStore.h", true, true},
        {"TAV/shell/TavimoApp.cpp", "TAV/engine/GlobalShortcutEngine.h", true, true},
        {"TAV/shell/TavimoApp.cpp", "platform/linux/LinuxDesktop.h", true, true},
        {"TAV/shell/TavimoApp.cpp", "platform/sim/VirtualDesktop.h", true, false},
        {"platform/sim/VirtualInput.h", "TAV/model/ShortcutBinding.h", true, false},
        {"platform/Scheduler.h", "platform/sim/ManualScheduler.h", true, false},
        {"platform/sim/VirtualDesktop.h", "platform/Scheduler.h", true, true},
        {"platform/EventTap.h", "platform/linux/LinuxDesktop.h", true, false},
        {"TAV/controller/TAVController.cpp", "QWidget", false, false},
        {"TAV/engine/GlobalShortcutEngine.cpp", "QtWidgets/QMenu", false, false},
        {"TAV/model/ShortcutDisplayText.cpp", "QColor", false, false},
        {"TAV/model/ShortcutDisplayText.cpp", "QString", false, true},
        {"platform/linux/LinuxWorkspace.cpp", "QDesktopServices", false, true},
        {"platform/linux/LinuxWorkspace.cpp", "QMessageBox", false, false},
        {"TAV/shell/HelpPanel.cpp", "QDialog", false, true},
        {"TAV/engine/GlobalShortcutEngine.cpp", "queue", false, true},
        {"TAV/windows/workspace/WorkspaceRows.cpp", "TAV/windows/look/Theme.h", true, true},
        {"TAV/windows/editor/BindingEditorView.cpp", "TAV/windows/recorder/TriggerRecorderView.h", true, true},
        {"TAV/windows/look/SheetWidgets.cpp", "TAV/windows/look/SymbolIcons.h", true, true},
        {"TAV/windows/look/Theme.cpp", "TAV/windows/workspace/WorkspaceRows.h", true, false},
        {"TAV/windows/look/ToggleSwitch.cpp", "TAV/windows/ContentViewState.h", true, false},
        {"TAV/windows/look/Theme.cpp", "TAV/model/ShortcutBinding.h", true, true},
        {"TAV/windows/workspace/WorkspaceRowActions.cpp", "TAV/windows/ContentView.h", true, false},
        {"TAV/windows/workspace/WorkspaceDragAndDrop.h", "TAV/windows/ContentView.h", true, false},
        {"TAV/windows/editor/BindingEditorView.cpp", "TAV/windows/ContentView.h", true, false},
        {"TAV/windows/workspace/WorkspaceRowActions.cpp", "TAV/windows/workspace/WorkspaceHost.h", true, true},
        {"TAV/windows/ContentView.h", "TAV/windows/workspace/WorkspaceHost.h", true, true},
        {"TAV/windows/ContentView.cpp", "TAV/windows/ContentView.h", true, true},
        {"TAV/shell/TavimoApp.cpp", "TAV/windows/ContentView.h", true, true},
        {"tools/MainWindowScreenshot.cpp", "fixtures/MixedShortcuts.h", true, true},
        {"tools/MainWindowScreenshot.cpp", "support/MixedShortcuts.h", true, false},
        {"tools/MainWindowScreenshot.cpp", "TAV/windows/ContentView.h", true, true},
    };
    // violation() returns a reason when an include is forbidden, so the absence of a value means
    // allowed.
    for (const Case& c : cases)
        EXPECT_EQ(!violation(QString::fromLatin1(c.file), QString::fromLatin1(c.header), c.quoted).has_value(),
            c.allowed)
            << c.file << " including " << c.header;
}

TEST(IncludeLayeringTest, WindowsFilesLieAtTheTopOrInARoom)
{
    struct Case {
        const char* file;
        bool allowed;
    };
    // The rejected paths cover an unknown folder, a folder inside a room and a room in the wrong
    // case. The last one passes because the shell has no rooms to keep to.
    const Case cases[] = {
        {"TAV/windows/ContentView.cpp", true},
        {"TAV/windows/CMakeLists.txt", true},
        {"TAV/windows/workspace/WorkspaceRows.h", true},
        {"TAV/windows/look/Theme.cpp", true},
        {"TAV/windows/recorder/ShortcutRecorderHost.h", true},
        {"TAV/windows/misc/Helpers.h", false},
        {"TAV/windows/workspace/rows/WorkspaceRows.h", false},
        {"TAV/windows/Workspace/WorkspaceRows.h", false},
        {"TAV/shell/misc/Thing.h", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!misplaced(QString::fromLatin1(c.file)).has_value(), c.allowed) << c.file;
}

TEST(IncludeLayeringTest, EverySourceFileKeepsToItsLayer)
{
    const QDir root(QStringLiteral(TAV_SOURCE_ROOT));
    // Captures the opening delimiter and the header's name: "#  include <QString>" gives "<" and
    // "QString". The pattern is anchored at the line's start, so an include behind // is not
    // matched.
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"));
    qsizetype files = 0;
    for (const char* top : {"TAV", "platform", "tools"}) {
        QDirIterator it(root.filePath(QLatin1String(top)), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
            QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The rules compare prefixes from the project root, so the absolute path has to be
            // made relative first.
            const QString relative = root.relativeFilePath(path);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(relative);
            ++files;
            // Failures here and below are not fatal, so one run lists every misplaced file and
            // every forbidden include.
            if (const std::optional<QString> why = misplaced(relative))
                ADD_FAILURE() << qPrintable(relative) << ": " << qPrintable(*why);
            int lineNumber = 0;
            while (!file.atEnd()) {
                // Counted before the line is examined, so lines without an include are numbered
                // too and the reported number starts at 1.
                ++lineNumber;
                const QString line = QString::fromUtf8(file.readLine());
                const QRegularExpressionMatch match = include.match(line);
                if (!match.hasMatch())
                    continue;
                const bool quoted = match.captured(1) == QLatin1String("\"");
                if (const std::optional<QString> why = violation(relative, match.captured(2), quoted))
                    ADD_FAILURE() << qPrintable(relative) << ':' << lineNumber << " includes "
                                  << qPrintable(match.captured(2)) << ": " << qPrintable(*why);
            }
        }
    }
    // With a wrong root the iterators would find nothing and the loops would report no failure.
    // The minimum count keeps an empty scan from passing.
    EXPECT_GT(files, 100) << "the source tree was not found at " << TAV_SOURCE_ROOT;
}

// Each platform folder is one library: the interfaces alone, the virtual desktop alone, the Linux
// desktop alone, so a layer that links the interfaces never pulls in a desktop with them.
TEST(IncludeLayeringTest, EachPlatformFolderIsOneLibrary)
{
    QFile cmake(QDir(QStringLiteral(TAV_SOURCE_ROOT)).filePath(QStringLiteral("platform/CMakeLists.txt")));
    ASSERT_TRUE(cmake.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(cmake.readAll());
    // Captures the library's name and everything up to the next closing parenthesis, line breaks
    // included. From add_library(a STATIC x.cpp sim/y.cpp) it takes "a" and the two sources.
    static const QRegularExpression library(QStringLiteral(R"(add_library\((\w+)\s+STATIC([^)]*)\))"));
    QHash<QString, QString> libraryOfSource;
    for (auto it = library.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Each listed word becomes a key that points to its library. A source listed twice keeps
        // only the later library.
        for (const QString& source :
            match.captured(2).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            libraryOfSource.insert(source, match.captured(1));
    }
    // The folder doubles as the prefix under which its sources are listed, relative to platform/,
    // with "" for the files directly in it.
    const std::pair<const char*, const char*> folders[]
        = {{"", "tav_platform"}, {"sim/", "tav_platform_sim"}, {"linux/", "tav_platform_linux"}};
    qsizetype sources = 0;
    for (const auto& [folder, expected] : folders) {
        const QDir dir(QDir(QStringLiteral(TAV_SOURCE_ROOT))
                           .filePath(QStringLiteral("platform/") + QLatin1String(folder)));
        // The listing does not descend, so the entry with the empty prefix does not pick up the
        // sources of sim/ and linux/.
        for (const QString& name : dir.entryList({QStringLiteral("*.cpp")}, QDir::Files)) {
            const QString source = QLatin1String(folder) + name;
            ++sources;
            // take() removes the entry as it is read. A source that no library lists gives an
            // empty string and fails, and one listed under another folder's library fails with
            // that library's name.
            EXPECT_EQ(libraryOfSource.take(source), QLatin1String(expected)) << qPrintable(source);
        }
    }
    // Guards against passing on folders that were not found, where there would be nothing to
    // compare.
    EXPECT_GT(sources, 30) << "the platform sources were not found";
    // What is left over was listed but never met as a .cpp file in the three folders. That
    // includes a header or a deeper path, so the lists may name nothing but those sources.
    EXPECT_TRUE(libraryOfSource.isEmpty())
        << "listed but missing: " << qPrintable(QStringList(libraryOfSource.keys()).join(QLatin1Char(' ')));
}

} // namespace
