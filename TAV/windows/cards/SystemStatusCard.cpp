/*
 * Turns the controller's state into the card's widgets. Free functions pick the colour, symbol,
 * caption, detail text and buttons from plain values; the constructor builds the layout once and
 * ends in setDark, which styles the widgets and runs refresh. After that, a reported controller
 * change runs refresh again. It reads the controller afresh, keeps the button choice in m_buttons
 * for the click handler and emits contentChanged only when the texts or buttons differ from the
 * last report.
 */
#include "TAV/windows/cards/SystemStatusCard.h"

#include "TAV/windows/cards/CardIconTile.h"
#include "TAV/windows/cards/ControllerChanges.h"
#include "TAV/windows/look/LineLimitedLabel.h"
#include "TAV/windows/look/SymbolIcons.h"
#include "TAV/windows/look/Theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <climits>

namespace tav {

using PermissionState = TAVController::PermissionState;

QColor statusColor(StatusKind kind, bool dark)
{
    switch (kind) {
    case StatusKind::ready:
        return theme::systemAccent(dark);
    case StatusKind::success:
        return theme::systemGreen(dark);
    case StatusKind::warning:
        return theme::systemOrange(dark);
    case StatusKind::error:
        return theme::systemRed(dark);
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that checks enum switches can point out a kind added later.
    return theme::systemAccent(dark);
}

// The listener matters for the ready kind alone: an error keeps its triangle whether or not the
// listener is active.
QString statusSymbolName(StatusKind kind, bool listenerActive)
{
    switch (kind) {
    case StatusKind::ready:
        return listenerActive ? QStringLiteral("wave.3.right.circle.fill") : QStringLiteral("info.circle.fill");
    case StatusKind::success:
        return QStringLiteral("checkmark.circle.fill");
    case StatusKind::warning:
        return QStringLiteral("exclamationmark.shield.fill");
    case StatusKind::error:
        return QStringLiteral("exclamationmark.triangle.fill");
    }
    return QStringLiteral("info.circle.fill");
}

QString statusEyebrow(StatusKind kind)
{
    switch (kind) {
    case StatusKind::ready:
        return QStringLiteral("SYSTEM STATUS");
    case StatusKind::success:
        return QStringLiteral("COMPLETED");
    case StatusKind::warning:
        return QStringLiteral("ACTION NEEDED");
    case StatusKind::error:
        return QStringLiteral("NEEDS ATTENTION");
    }
    return QStringLiteral("SYSTEM STATUS");
}

QString statusDetail(PermissionState permission, bool needsAccessRepair, const std::optional<StatusLine>& notice,
    const platform::DesktopVocabulary& words)
{
    // Must come before the plain required test, which is also true here and would hide the repair
    // advice. A repair flag without required access has no effect on the text.
    if (permission == PermissionState::required && needsAccessRepair)
        return QStringLiteral("TAV uses only ") + words.inputMonitoring + QStringLiteral(" and the limited ")
            + words.postEvents + QStringLiteral(" permission. Quit and reopen TAV before changing either entry.");
    if (permission == PermissionState::required)
        return words.inputMonitoring
            + QStringLiteral(" detects your triggers. Shortcut Output sends only the actions you configure. TAV "
                             "never requests ")
            + words.broadestAccess + QLatin1Char('.');
    // Reached only when access is not required. While it is, a dismissable notice still gets its
    // dismiss button from systemStatusButtons, but the detail line speaks about access.
    if (isDismissable(notice))
        return QStringLiteral("Review your disabled shortcuts and saved presets, then dismiss this notice.");
    return QStringLiteral("Close this window anytime—TAV stays available in ") + words.trayArea + u'.';
}

SystemStatusButtons systemStatusButtons(PermissionState permission, bool needsAccessRepair,
    const std::optional<StatusLine>& notice, const platform::DesktopVocabulary& words)
{
    // The two visibility flags are independent, so a notice and the permission row can show
    // together. The title and action are filled in even when the row is hidden.
    SystemStatusButtons buttons;
    buttons.dismiss = isDismissable(notice);
    buttons.permissionRow = permission == PermissionState::required;
    // Where a request only checks again, checking is what repairs too, and the settings button
    // stays the one way to the help.
    if (needsAccessRepair && words.accessRequestShowsSettings) {
        buttons.firstTitle = words.repairAccessButton;
        buttons.firstAction = PermissionButtonAction::openPrivacySettings;
    } else {
        // With repair needed and accessRequestShowsSettings false, the button reads
        // repairAccessButton yet still runs requestAccess.
        buttons.firstTitle = needsAccessRepair ? words.repairAccessButton : words.requestAccessButton;
        buttons.firstAction = PermissionButtonAction::requestAccess;
    }
    return buttons;
}

SystemStatusCard::SystemStatusCard(TAVController& controller, bool dark, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_dark(dark)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_icon = new CardIconTile(this);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_eyebrow = new QLabel(this);
    // The message and the detail wrap onto every line they need and are never cut.
    m_message = new LineLimitedLabel(INT_MAX, this);
    m_detail = new LineLimitedLabel(INT_MAX, this);
    texts->addWidget(m_eyebrow);
    texts->addWidget(m_message);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    m_dismiss = new QToolButton(this);
    m_dismiss->setAutoRaise(true);
    m_dismiss->setCursor(Qt::PointingHandCursor);
    m_dismiss->setToolTip(QStringLiteral("Dismiss this notice"));
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss status notice"));
    // Symbol 10 plus padding 7 on both sides gives the fixed size of 24.
    m_dismiss->setIconSize(QSize(10, 10));
    // Padding 7 around the symbol, all of it clickable.
    m_dismiss->setFixedSize(24, 24);
    m_dismiss->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 7px; }"));
    row->addWidget(m_dismiss, 0, Qt::AlignTop);
    column->addLayout(row);

    // Both permission buttons live in one widget, so refresh shows or hides them with a single
    // call.
    m_permissionRow = new QWidget(this);
    auto* buttons = new QHBoxLayout(m_permissionRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    m_primary = new QPushButton(m_permissionRow);
    m_settings = new QPushButton(m_controller.vocabulary().accessSettingsButton, m_permissionRow);
    buttons->addWidget(m_primary);
    buttons->addWidget(m_settings);
    buttons->addStretch(1);
    column->addWidget(m_permissionRow);

    connect(m_dismiss, &QToolButton::clicked, this, [this] { m_controller.dismissPersistenceNotice(); });
    connect(m_primary, &QPushButton::clicked, this, &SystemStatusCard::runPrimaryAction);
    connect(m_settings, &QPushButton::clicked, this, [this] { m_controller.openPrivacySettings(); });
    // The click handlers change no widget themselves; the card follows once the controller reports
    // a change here.
    onControllerChanges(m_controller, this, [this] { refresh(); });

    // Has to stay last: setDark touches the labels and buttons created above, and its refresh
    // fills in their first contents.
    setDark(dark);
}

void SystemStatusCard::setDark(bool dark)
{
    m_dark = dark;
    // New fonts can change the height while the texts stay equal. Without forgetting, the refresh
    // below would find nothing changed and emit no signal.
    m_shown.forget();
    m_message->setTextFont(theme::font(theme::TextStyle::headline));
    m_detail->setTextFont(theme::font(theme::TextStyle::caption));
    m_message->setTextColor(theme::primaryText(dark));
    m_detail->setTextColor(theme::secondaryText(dark));
    m_dismiss->setIcon(SymbolIcons::icon(QStringLiteral("xmark"), theme::secondaryText(dark)));
    theme::styleButton(*m_primary, theme::ButtonRole::prominent, dark);
    theme::styleButton(*m_settings, theme::ButtonRole::plain, dark);
    refresh();
}

void SystemStatusCard::refresh()
{
    const StatusKind kind = m_controller.statusKind();
    const QColor color = statusColor(kind, m_dark);
    m_icon->setFill(theme::withOpacity(color, m_dark ? 0.18 : 0.12));
    m_icon->setSymbol(statusSymbolName(kind, m_controller.listenerActive()), 20, color);
    m_eyebrow->setText(statusEyebrow(kind));
    theme::styleLabel(*m_eyebrow, theme::eyebrowFont(1.1), color);
    m_message->setText(m_controller.statusMessage());
    const auto& notice = m_controller.persistentPersistenceStatus();
    m_detail->setText(statusDetail(
        m_controller.permissionState(), m_controller.needsAccessRepair(), notice, m_controller.vocabulary()));

    // Kept in a member so that the button's title and the action run on a click come from the same
    // evaluation.
    m_buttons = systemStatusButtons(
        m_controller.permissionState(), m_controller.needsAccessRepair(), notice, m_controller.vocabulary());
    m_dismiss->setVisible(m_buttons.dismiss);
    m_permissionRow->setVisible(m_buttons.permissionRow);
    m_primary->setText(m_buttons.firstTitle);
    updateGeometry();
    // Colour and symbol are left out because they do not size the card: a listener that turns
    // active under an unchanged message swaps the icon and emits nothing.
    if (m_shown.changed({m_eyebrow->text(), m_message->text(), m_detail->text(), m_buttons}))
        emit contentChanged();
}

void SystemStatusCard::runPrimaryAction()
{
    // Follows the choice made at the last refresh instead of asking the controller again, so a
    // click does what the visible title promised.
    if (m_buttons.firstAction == PermissionButtonAction::requestAccess)
        m_controller.requestAccess();
    else
        m_controller.openPrivacySettings();
}

} // namespace tav
