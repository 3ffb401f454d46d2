#pragma once
// The application's entry: builds the main window and runs the event loop.

#include <QMainWindow>

#include <memory>

namespace tav {

class TavimoApp {
public:
    static constexpr const char* mainWindowTitle = "TAV (Tavimo)";
    static constexpr const char* mainWindowIdentifier = "TAVMainWindow";

    /// The main window with its title, identifier and sizes.
    static std::unique_ptr<QMainWindow> makeMainWindow();

    /// Program entry: returns the process exit code.
    static int main(int argc, char** argv);
};

} // namespace tav
