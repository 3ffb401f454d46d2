/*
 * Maps the login-item manager's state to a status word and at most one notice, and shows both
 * beside a switch. Two free functions make the choices from plain values; the card feeds them in
 * refresh() and writes the results into its widgets. A click goes to the manager first and is then
 * read back, so the widgets never keep a state of their own. The constructor and theme changes go
 * through setDark(), which ends in refresh(). contentChanged is raised only when the word or the
 * notice differs from what was last shown.
 */
#include "TAV/windows/cards/BackgroundModeCard.h"

#include "TAV/windows/cards/CardHeading.h"
#include "TAV/windows/look/LineLimitedLabel.h"
#include "TAV/windows/look/Theme.h"
#include "TAV/windows/look/ToggleSwitch.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <climits>

namespace tav {

using State = LaunchAtLoginPresentationState;

// The first match wins, so a set isEnabled counts only once the other two cases are ruled out:
// with requiresApproval and isEnabled both true the word is "Approval needed", not "Enabled".
LoginStatusWord loginStatusWord(State state, bool requiresApproval, bool isEnabled)
{
    if (state == State::notFound)
        return {QStringLiteral("Setup needed"), QStringLiteral("Setup needed"), true};
    if (requiresApproval)
        return {QStringLiteral("Approval needed"), QStringLiteral("Requires approval"), true};
    if (isEnabled)
        return {QStringLiteral("Enabled"), QStringLiteral("Enabled"), false};
    return {QStringLiteral("Disabled"), QStringLiteral("Disabled"), false};
}

// Tests in another order than loginStatusWord: an error comes first and approval precedes
// notFound. With state notFound, requiresApproval true and no error, the word reads "Setup needed"
// while the notice asks for approval.
LoginNotice loginNotice(const std::optional<QString>& errorMessage, bool requiresApproval, State state,
    const platform::DesktopVocabulary& words)
{
    const QString openSettings = QStringLiteral("Open ") + words.loginItemsSettings;
    if (errorMessage)
        return {LoginNotice::Kind::error, *errorMessage, openSettings};
    // The text stays empty here, which makes refresh() hide the sentence and leave the button
    // alone to carry the message.
    if (requiresApproval)
        return {LoginNotice::Kind::approval, {}, QStringLiteral("Approve TAV in ") + words.loginItems};
    if (state == State::notFound)
        return {LoginNotice::Kind::notFound,
            QStringLiteral("Turn on Open at Login to retry, or review TAV in ") + words.systemLoginItems
                + QLatin1Char('.'),
            openSettings};
    return {};
}

namespace {

LineLimitedLabel* wrappingLabel(const QString& text, QWidget* parent)
{
    // INT_MAX lifts the line limit in practice, so long wording wraps instead of being cut.
    auto* label = new LineLimitedLabel(INT_MAX, parent);
    label->setText(text);
    return label;
}

} // namespace

// Keeps references to the manager and the vocabulary, so both must outlive the card.
BackgroundModeCard::BackgroundModeCard(
    LaunchAtLoginManager& manager, const platform::DesktopVocabulary& words, bool dark, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_words(words)
    , m_dark(dark)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    m_heading = new CardHeading({QStringLiteral("BACKGROUND MODE"), QStringLiteral("Always ready, never in the way"),
                                    QStringLiteral("TAV keeps listening from ") + words.trayArea
                                        + QStringLiteral(" after its window closes."),
                                    QStringLiteral("menubar.rectangle"), theme::themeCyan(), theme::themeBlue()},
        dark, this);
    column->addWidget(m_heading);

    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    // A plain child widget paints no background by itself; this makes it fill with the palette's
    // Window colour, which setDark() supplies.
    m_divider->setAutoFillBackground(true);
    column->addWidget(m_divider);

    auto* switchRow = new QHBoxLayout;
    switchRow->setSpacing(12);
    auto* switchTexts = new QVBoxLayout;
    switchTexts->setSpacing(3);
    m_switchTitle = wrappingLabel(QStringLiteral("Open at Login"), this);
    m_switchDetail = wrappingLabel(
        QStringLiteral("Start silently without a window or ") + words.runningIcon + QLatin1Char('.'), this);
    switchTexts->addWidget(m_switchTitle);
    switchTexts->addWidget(m_switchDetail);
    // The stretch of 1 hands spare width to the texts and so holds the switch column at the right
    // edge.
    switchRow->addLayout(switchTexts, 1);
    auto* switchColumn = new QVBoxLayout;
    switchColumn->setSpacing(4);
    m_switch = new ToggleSwitch(this);
    m_switch->setText(QStringLiteral("Open at login"));
    m_switch->setAccessibleName(QStringLiteral("Open TAV at login"));
    m_statusWord = new QLabel(this);
    switchColumn->addWidget(m_switch, 0, Qt::AlignRight);
    switchColumn->addWidget(m_statusWord, 0, Qt::AlignRight);
    switchRow->addLayout(switchColumn);
    column->addLayout(switchRow);

    // Sentence and button share one container, so hiding it removes the notice together with the
    // column spacing above it.
    m_noticeBlock = new QWidget(this);
    auto* notice = new QVBoxLayout(m_noticeBlock);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->setSpacing(6);
    m_noticeText = new LineLimitedLabel(INT_MAX, m_noticeBlock);
    m_noticeButton = new QPushButton(m_noticeBlock);
    notice->addWidget(m_noticeText);
    notice->addWidget(m_noticeButton);
    column->addWidget(m_noticeBlock);

    // The switch shows the manager's state after every change, so a refused one springs back.
    connect(m_switch, &ToggleSwitch::clicked, this, [this](bool on) {
        // The explicit refresh() does not depend on the manager emitting one of the signals
        // connected below.
        m_manager.setEnabled(on);
        refresh();
    });
    connect(m_noticeButton, &QPushButton::clicked, this, [this] { m_manager.openLoginItemSettings(); });
    const auto changed = [this] { refresh(); };
    connect(&m_manager, &LaunchAtLoginManager::isEnabledChanged, this, changed);
    connect(&m_manager, &LaunchAtLoginManager::requiresApprovalChanged, this, changed);
    connect(&m_manager, &LaunchAtLoginManager::errorMessageChanged, this, changed);
    connect(&m_manager, &LaunchAtLoginManager::presentationStateChanged, this, changed);
    // Runs last because it styles and fills every widget made above, and its refresh() gives the
    // card its first content.
    setDark(dark);
}

void BackgroundModeCard::setDark(bool dark)
{
    m_dark = dark;
    // The pair compared in refresh() holds no colours, so a theme change alone would not show up
    // in it.
    m_shown.forget();
    m_heading->setDark(dark);
    m_switchTitle->setTextFont(theme::font(theme::TextStyle::callout, QFont::DemiBold));
    m_switchTitle->setTextColor(theme::primaryText(dark));
    m_switchDetail->setTextFont(theme::font(theme::TextStyle::caption));
    m_switchDetail->setTextColor(theme::secondaryText(dark));
    QPalette divider = m_divider->palette();
    divider.setColor(QPalette::Window, dark ? theme::rgb(1, 1, 1, 0.10) : theme::rgb(0.2, 0.3, 0.5, 0.14));
    m_divider->setPalette(divider);
    m_noticeText->setTextFont(theme::font(theme::TextStyle::caption));
    m_switch->setDark(dark);
    theme::styleLinkButton(*m_noticeButton, dark);
    refresh();
}

void BackgroundModeCard::refresh()
{
    m_switch->setChecked(m_manager.isEnabled());
    const LoginStatusWord word
        = loginStatusWord(m_manager.presentationState(), m_manager.requiresApproval(), m_manager.isEnabled());
    m_statusWord->setText(word.word);
    theme::styleLabel(*m_statusWord, theme::font(theme::TextStyle::caption2, QFont::DemiBold),
        word.needsAttention ? theme::systemOrange(m_dark) : theme::secondaryText(m_dark));
    m_switch->setAccessibleValue(word.accessibleValue);

    m_notice = loginNotice(
        m_manager.errorMessage(), m_manager.requiresApproval(), m_manager.presentationState(), m_words);
    m_noticeBlock->setVisible(m_notice.kind != LoginNotice::Kind::none);
    // Separate from the block's visibility: an approval shows the block but has no sentence, and
    // an empty label would still take up space.
    m_noticeText->setVisible(!m_notice.text.isEmpty());
    m_noticeText->setText(m_notice.text);
    m_noticeText->setTextColor(
        m_notice.kind == LoginNotice::Kind::error ? theme::systemRed(m_dark) : theme::secondaryText(m_dark));
    m_noticeButton->setText(m_notice.buttonTitle);
    // The approval button sits at the right edge; the others lead under their sentence.
    auto* block = static_cast<QVBoxLayout*>(m_noticeBlock->layout());
    // Alignment is set per item, so the button must be a direct item of this layout. The cast
    // holds because the constructor gave the block a QVBoxLayout.
    block->setAlignment(m_noticeButton,
        m_notice.kind == LoginNotice::Kind::approval ? Qt::AlignRight : Qt::AlignLeft);
    updateGeometry();
    // One change in the manager can raise several signals and so several refreshes; this
    // comparison keeps the repeats from reaching listeners.
    if (m_shown.changed({word, m_notice}))
        emit contentChanged();
}

} // namespace tav
