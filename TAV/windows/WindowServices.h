#pragma once
// What the windows need besides the controller: the scheduler whose main queue
// runs their deferred steps, the workspace for links, the Open at Login manager
// and the colour scheme. The application builds one and hands it to the main
// window; tests build it over the virtual desktop.

namespace tav {

class ApplicationChooser;
class ApplicationMetadataCache;
class LaunchAtLoginManager;
class PresetFileChooser;

namespace platform {
class ApplicationBundleReader;
struct RecorderPlatform;
class Scheduler;
class Workspace;
} // namespace platform

struct WindowServices {
    platform::Scheduler& scheduler;
    platform::Workspace& workspace;
    LaunchAtLoginManager& launchAtLogin;
    /// The dark colour scheme; the application reads it and passes it on, nothing below reads it.
    bool dark = false;
    /// Application names and icons, shared with the editor; without one rows show the stored names.
    ApplicationMetadataCache* applicationMetadata = nullptr;
    /// What the shortcut recorders record through; absent where nothing records.
    platform::RecorderPlatform* recorder = nullptr;
    /// Where the preset manager imports from and exports to; without one, the file dialogs.
    PresetFileChooser* presetFileChooser = nullptr;
    /// What the editor's "Choose Applications…" opens; absent: the file dialog.
    ApplicationChooser* applicationChooser = nullptr;
    /// Reads the applications the chooser answers with; absent: every choice is refused.
    const platform::ApplicationBundleReader* applicationBundles = nullptr;
};

} // namespace tav
