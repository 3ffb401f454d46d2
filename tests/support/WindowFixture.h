#pragma once
// The main window's content over a started controller on the virtual desktop,
// shown in a main window of the default size, with a simulated login-item
// service behind its Open at Login manager.

#include "TAV/controller/LaunchAtLoginManager.h"
#include "TAV/windows/ContentView.h"
#include "platform/sim/SimLoginItemService.h"
#include "support/OperationsFixture.h"

#include <QMainWindow>

#include <memory>

namespace tav::test {

class WindowTest : public OperationsTest {
protected:
    /// The window over a started controller with `folders` and `bindings`, shown.
    ContentView& shown(const QList<ShortcutFolder>& folders = {}, const QList<ShortcutBinding>& bindings = {})
    {
        return showWindow(started(folders, bindings));
    }

    /// The window over `c`, shown and settled.
    ContentView& showWindow(TAVController& c)
    {
        launchAtLogin = std::make_unique<LaunchAtLoginManager>(loginItems, *vocabulary);
        window = std::make_unique<QMainWindow>();
        view = new ContentView(c,
            WindowServices{.scheduler = desktop.scheduler(),
                .workspace = desktop.workspace(),
                .launchAtLogin = *launchAtLogin,
                .applicationMetadata = applicationMetadata,
                .recorder = recorder,
                .applicationChooser = applicationChooser,
                .applicationBundles = applicationBundles});
        window->setCentralWidget(view);
        window->resize(1180, 800);
        window->show();
        desktop.settle();
        return *view;
    }

    void TearDown() override
    {
        // The window goes before the controller it shows.
        window.reset();
        OperationsTest::TearDown();
    }

    platform::SimLoginItemService loginItems;
    std::unique_ptr<LaunchAtLoginManager> launchAtLogin;
    std::unique_ptr<QMainWindow> window;
    ContentView* view = nullptr;
    // Set before showing the window for a window whose editor opens.
    platform::RecorderPlatform* recorder = nullptr;
    ApplicationMetadataCache* applicationMetadata = nullptr;
    ApplicationChooser* applicationChooser = nullptr;
    const platform::ApplicationBundleReader* applicationBundles = nullptr;
};

} // namespace tav::test
