#pragma once
// Where the editor's "Choose Applications…" asks the user for applications: opened
// without waiting, it answers once with the chosen paths (none when cancelled).
// The application uses a file dialog; tests answer with a script.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tav {

class ApplicationChooser {
public:
    using Answer = std::function<void(const QStringList& paths)>;

    virtual ~ApplicationChooser() = default;
    /// Opens over `parent`, starting in `startFolder`; `answer` runs once the user has chosen,
    /// with no paths when they cancelled.
    virtual void open(QWidget* parent, const QString& startFolder, Answer answer) = 0;
};

/// The file dialog: window-modal, several application files, no folders.
class FileDialogApplicationChooser final : public ApplicationChooser {
public:
    /// Where desktop entries of applications live.
    static constexpr const char* applicationsFolder = "/usr/share/applications";

    void open(QWidget* parent, const QString& startFolder, Answer answer) override;
};

} // namespace tav
