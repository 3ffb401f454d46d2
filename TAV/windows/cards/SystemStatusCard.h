#pragma once
// The system status card: the controller's status line with an icon tile and a
// caption coloured by its kind, a detail line about the permissions or a storage
// notice, the notice's dismiss button and, while access is required, the
// permission buttons. What it shows is decided by the plain functions below.

#include "TAV/controller/TAVController.h"
#include "TAV/windows/cards/ShownContent.h"

#include <QColor>
#include <QWidget>

#include <tuple>

class QLabel;
class QPushButton;
class QToolButton;

namespace tav {

class CardIconTile;
class LineLimitedLabel;

/// The colour of a status kind; the header's Input tile is tinted with it too.
QColor statusColor(StatusKind kind, bool dark);
QString statusSymbolName(StatusKind kind, bool listenerActive);
QString statusEyebrow(StatusKind kind);
/// The detail line, by the first rule that applies: access required (with or without repair),
/// a warning notice, otherwise the menu-bar reminder.
QString statusDetail(TAVController::PermissionState permission, bool needsAccessRepair,
    const std::optional<StatusLine>& notice, const platform::DesktopVocabulary& words);

/// What the permission row's first button does.
enum class PermissionButtonAction { requestAccess, openPrivacySettings };

/// The buttons the card offers.
struct SystemStatusButtons {
    /// Only while the persistent notice is a warning.
    bool dismiss = false;
    /// Only while access is required.
    bool permissionRow = false;
    QString firstTitle;
    PermissionButtonAction firstAction = PermissionButtonAction::requestAccess;

    bool operator==(const SystemStatusButtons&) const = default;
};
SystemStatusButtons systemStatusButtons(TAVController::PermissionState permission, bool needsAccessRepair,
    const std::optional<StatusLine>& notice, const platform::DesktopVocabulary& words);

class SystemStatusCard : public QWidget {
    Q_OBJECT
public:
    SystemStatusCard(TAVController& controller, bool dark, QWidget* parent = nullptr);

    void setDark(bool dark);
    /// Reads everything again from the controller.
    void refresh();

    CardIconTile* iconTile() const { return m_icon; }
    QLabel* eyebrow() const { return m_eyebrow; }
    LineLimitedLabel* message() const { return m_message; }
    LineLimitedLabel* detail() const { return m_detail; }
    QToolButton* dismissButton() const { return m_dismiss; }
    QWidget* permissionRow() const { return m_permissionRow; }
    QPushButton* primaryPermissionButton() const { return m_primary; }
    QPushButton* settingsButton() const { return m_settings; }

signals:
    /// What the card shows changed; its height may have too.
    void contentChanged();

private:
    void runPrimaryAction();

    TAVController& m_controller;
    bool m_dark = false;
    SystemStatusButtons m_buttons;
    /// The eyebrow, the message, the detail and the buttons.
    ShownContent<std::tuple<QString, QString, QString, SystemStatusButtons>> m_shown;
    CardIconTile* m_icon = nullptr;
    QLabel* m_eyebrow = nullptr;
    LineLimitedLabel* m_message = nullptr;
    LineLimitedLabel* m_detail = nullptr;
    QToolButton* m_dismiss = nullptr;
    QWidget* m_permissionRow = nullptr;
    QPushButton* m_primary = nullptr;
    QPushButton* m_settings = nullptr;
};

} // namespace tav
