/*
 * Builds and opens the file dialogs that import and export presets. A setup value describes a
 * dialog, makeDialog turns it into a QFileDialog, and the caller's answer is wrapped so that the
 * picked file's folder is stored first. Both directions share that folder, so an import also moves
 * where the next export starts. The dialogs are opened without blocking, and the path arrives
 * later through a signal.
 */
#include "TAV/windows/presets/PresetFileChooser.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tav {

namespace {

QStringList presetNameFilters()
{
    return {QStringLiteral("TAV Preset (*.tavpreset)"), QStringLiteral("JSON (*.json)")};
}

} // namespace

PresetFileChooserSetup PresetFileChooserSetup::importing(const QString& directory)
{
    return {QStringLiteral("Import TAV Preset"), QStringLiteral("Import"), presetNameFilters(),
        QFileDialog::AcceptOpen, QString(), directory, QString()};
}

PresetFileChooserSetup PresetFileChooserSetup::exporting(const QString& proposedFileName, const QString& directory)
{
    return {QStringLiteral("Export TAV Preset"), QStringLiteral("Export"), presetNameFilters(),
        QFileDialog::AcceptSave, proposedFileName, directory, QStringLiteral("tavpreset")};
}

DialogPresetFileChooser::DialogPresetFileChooser(QString folder)
    : m_folder(std::move(folder))
{
}

QString DialogPresetFileChooser::defaultFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The reported location can be empty or name a folder that does not exist, so it is tested
    // before use.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

PresetFileChooser::Answer DialogPresetFileChooser::remembering(Answer answer)
{
    // The callback holds a bare pointer to this chooser, which must therefore outlive the dialogs
    // it opens.
    return [this, answer = std::move(answer)](const QString& path) {
        m_folder = QFileInfo(path).absolutePath();
        if (answer)
            answer(path);
    };
}

QFileDialog* DialogPresetFileChooser::makeDialog(const PresetFileChooserSetup& setup, QWidget* parent, Answer answer)
{
    auto* dialog = new QFileDialog(parent, setup.title);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(setup.acceptMode);
    dialog->setLabelText(QFileDialog::Accept, setup.acceptLabel);
    dialog->setNameFilters(setup.nameFilters);
    if (!setup.directory.isEmpty())
        dialog->setDirectory(setup.directory);
    // Qt adds the suffix only to a name without one: "work" becomes "work.tavpreset", while
    // "work.json" stays. An empty suffix adds nothing.
    dialog->setDefaultSuffix(setup.defaultSuffix);
    if (setup.acceptMode == QFileDialog::AcceptOpen) {
        // One regular file; folders are only walked through.
        dialog->setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::ReadOnly, false);
        dialog->selectFile(setup.proposedFileName);
    }
    // fileSelected comes only on acceptance, so cancelling never runs the answer. The answer lives
    // in the connection and goes with the dialog.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [answer = std::move(answer)](const QString& path) {
        if (answer && !path.isEmpty())
            answer(path);
    });
    return dialog;
}

void DialogPresetFileChooser::chooseImportFile(QWidget* parent, Answer answer)
{
    makeDialog(PresetFileChooserSetup::importing(m_folder), parent, remembering(std::move(answer)))->open();
}

void DialogPresetFileChooser::chooseExportFile(QWidget* parent, const QString& proposedFileName, Answer answer)
{
    makeDialog(PresetFileChooserSetup::exporting(proposedFileName, m_folder), parent, remembering(std::move(answer)))
        ->open();
}

} // namespace tav
