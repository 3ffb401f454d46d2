/*
 * Shows a window-modal file dialog and returns at once; the answer callback receives the paths
 * when the dialog finishes.
 */
#include "TAV/windows/editor/ApplicationChooser.h"

#include <QFileDialog>

namespace tav {

void FileDialogApplicationChooser::open(QWidget* parent, const QString& startFolder, Answer answer)
{
    auto* dialog = new QFileDialog(parent, QStringLiteral("Choose Applications"), startFolder);
    // No caller gets the pointer, so the dialog deletes itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Add"));
    dialog->setLabelText(QFileDialog::FileType,
        QStringLiteral("Select one or more applications where this shortcut should work."));
    dialog->setNameFilter(QStringLiteral("Applications (*.desktop *.app)"));
    // finished fires for acceptance and cancellation alike, so one handler covers both; cancelling
    // yields an empty list.
    QObject::connect(
        dialog, &QFileDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
            answer(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
        });
    dialog->open();
}

} // namespace tav
