#pragma once
// Where the preset manager reads an imported preset from and writes an exported
// one to: an open and a save chooser, each window-modal over the sheet and
// answering through a callback. Tests script it; the application uses
// DialogPresetFileChooser.

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tav {

class PresetFileChooser {
public:
    /// Runs once with the chosen path; never when the chooser is cancelled.
    using Answer = std::function<void(const QString& path)>;

    virtual ~PresetFileChooser() = default;
    virtual void chooseImportFile(QWidget* parent, Answer answer) = 0;
    /// `proposedFileName` is only a proposal; the answer is where the user chose to write.
    virtual void chooseExportFile(QWidget* parent, const QString& proposedFileName, Answer answer) = 0;
};

/// What a preset chooser is set to.
struct PresetFileChooserSetup {
    QString title;
    QString acceptLabel;
    QStringList nameFilters;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    /// Empty for the open chooser.
    QString proposedFileName;
    /// The folder the chooser opens in; empty leaves it to the dialog.
    QString directory;
    /// Added to a name typed without an extension; empty for the open chooser.
    QString defaultSuffix;

    bool operator==(const PresetFileChooserSetup&) const = default;

    /// "Import TAV Preset": one existing file.
    static PresetFileChooserSetup importing(const QString& directory = {});
    /// "Export TAV Preset", proposing `proposedFileName`; new folders may be made.
    static PresetFileChooserSetup exporting(const QString& proposedFileName, const QString& directory = {});
};

/// The application's choosers: a QFileDialog per choice, window-modal over `parent`, opened with
/// open() and deleted when it closes. They open in a folder of their own, the one of the last
/// preset file chosen, never where another chooser of the application was last (a system folder
/// of applications, say).
class DialogPresetFileChooser final : public PresetFileChooser {
public:
    explicit DialogPresetFileChooser(QString folder = defaultFolder());

    /// The user's Documents folder, or the home folder when there is none.
    static QString defaultFolder();
    /// Where the next chooser opens.
    const QString& folder() const { return m_folder; }

    void chooseImportFile(QWidget* parent, Answer answer) override;
    void chooseExportFile(QWidget* parent, const QString& proposedFileName, Answer answer) override;

    /// The dialog `setup` describes, not yet open; the answer runs on its fileSelected.
    static QFileDialog* makeDialog(const PresetFileChooserSetup& setup, QWidget* parent, Answer answer);

private:
    /// `answer`, after the chosen file's folder became the next chooser's.
    Answer remembering(Answer answer);

    QString m_folder;
};

} // namespace tav
