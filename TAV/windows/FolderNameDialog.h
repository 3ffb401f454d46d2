#pragma once
// The sheet that names a new folder or gives a folder a new name. It holds a
// capture session while it is on screen, so the engine stays stopped while the
// user types.

#include "TAV/controller/RuntimeCaptureSessionModifier.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tav {

class FolderNameDialog : public QDialog {
    Q_OBJECT
public:
    /// Takes the trimmed name; returns an error text, or nothing when the name was taken.
    using CommitCallback = std::function<std::optional<QString>(const QString& name)>;

    /// `title` is "New Folder" or "Rename Folder", `actionTitle` "Create" or "Rename";
    /// `initialName` is empty for a new folder and the folder's name for a rename.
    FolderNameDialog(CaptureSessionHost& sessionHost, bool dark, QString title, QString actionTitle,
        QString initialName, CommitCallback onCommit, QWidget* parent = nullptr);
    ~FolderNameDialog() override;

    /// The action button's state: the trimmed name is a valid folder name.
    static bool canCommit(const QString& name);
    /// The counter under the field: the name's user-perceived characters as typed, "/80".
    static QString counterText(const QString& name);
    /// The line left of the counter: the last commit's error, else the limit.
    static QString hintText(const std::optional<QString>& errorMessage);
    /// The name cut to its first 80 user-perceived characters.
    static QString limitedName(const QString& name);

    /// The action button and Return: hands a valid trimmed name to the callback, then shows
    /// its error or closes.
    void commit();

    QString name() const;
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const RuntimeCaptureSessionModifier& captureSession() const { return m_captureSession; }
    QLineEdit* nameField() const { return m_field; }
    QPushButton* actionButton() const { return m_action; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* hintLabel() const { return m_hint; }
    QLabel* counterLabel() const { return m_counter; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void limitName();
    void showState();

    bool m_dark;
    CommitCallback m_onCommit;
    std::optional<QString> m_errorMessage;
    RuntimeCaptureSessionModifier m_captureSession;
    QLineEdit* m_field = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_counter = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_action = nullptr;
};

} // namespace tav
