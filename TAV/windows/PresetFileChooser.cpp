/*
 * Asks for a preset file with a window-modal QFileDialog that doesn't block the caller. A setup
 * value holds what differs between import and export, makeDialog turns it into a dialog, and the
 * choose functions open it and return at once. The path arrives later through the answer, which is
 * not called when the user cancels.
 */
#include "TAV/windows/PresetFileChooser.h"

namespace tav {

namespace {

QStringList presetNameFilters()
{
    return {QStringLiteral("TAV Preset (*.tavpreset)"), QStringLiteral("JSON (*.json)")};
}

} // namespace

PresetFileChooserSetup PresetFileChooserSetup::importing()
{
    return {QStringLiteral("Import TAV Preset"), QStringLiteral("Import"), presetNameFilters(),
        QFileDialog::AcceptOpen, QString()};
}

PresetFileChooserSetup PresetFileChooserSetup::exporting(const QString& proposedFileName)
{
    return {QStringLiteral("Export TAV Preset"), QStringLiteral("Export"), presetNameFilters(),
        QFileDialog::AcceptSave, proposedFileName};
}

QFileDialog* DialogPresetFileChooser::makeDialog(const PresetFileChooserSetup& setup, QWidget* parent, Answer answer)
{
    auto* dialog = new QFileDialog(parent, setup.title);
    dialog->setWindowModality(Qt::WindowModal);
    // The choose functions keep no pointer after open(), so the dialog has to delete itself once
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(setup.acceptMode);
    dialog->setLabelText(QFileDialog::Accept, setup.acceptLabel);
    dialog->setNameFilters(setup.nameFilters);
    if (setup.acceptMode == QFileDialog::AcceptOpen) {
        // One regular file; folders are only walked through.
        dialog->setFileMode(QFileDialog::ExistingFile);
    } else {
        // AnyFile accepts a name that doesn't exist yet, which an export normally needs.
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::ReadOnly, false);
        dialog->selectFile(setup.proposedFileName);
    }
    // The lambda owns the answer and the dialog is the connection's context, so both last until
    // the dialog is deleted.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [answer = std::move(answer)](const QString& path) {
        if (answer && !path.isEmpty())
            answer(path);
    });
    return dialog;
}

void DialogPresetFileChooser::chooseImportFile(QWidget* parent, Answer answer)
{
    makeDialog(PresetFileChooserSetup::importing(), parent, std::move(answer))->open();
}

void DialogPresetFileChooser::chooseExportFile(QWidget* parent, const QString& proposedFileName, Answer answer)
{
    makeDialog(PresetFileChooserSetup::exporting(proposedFileName), parent, std::move(answer))->open();
}

} // namespace tav
