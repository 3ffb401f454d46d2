#pragma once
// The Open at Login card: the background-mode heading, the switch with its
// status word, and at most one notice (an error, a pending approval, or an item
// the system cannot find) with its way to the login-item settings.

#include "TAV/controller/LaunchAtLoginManager.h"
#include "TAV/windows/cards/ShownContent.h"

#include <QColor>
#include <QWidget>

#include <utility>

class QLabel;
class QPushButton;

namespace tav {

class CardHeading;
class LineLimitedLabel;
class ToggleSwitch;

/// The word under the switch and the switch's accessible value.
struct LoginStatusWord {
    QString word;
    QString accessibleValue;
    /// Orange instead of the secondary text colour.
    bool needsAttention = false;

    bool operator==(const LoginStatusWord&) const = default;
};
LoginStatusWord loginStatusWord(LaunchAtLoginPresentationState state, bool requiresApproval, bool isEnabled);

/// The notice under the switch row, the first that holds.
struct LoginNotice {
    enum class Kind { none, error, approval, notFound };
    Kind kind = Kind::none;
    /// The error or the not-found sentence; empty for an approval.
    QString text;
    QString buttonTitle;

    bool operator==(const LoginNotice&) const = default;
};
LoginNotice loginNotice(const std::optional<QString>& errorMessage, bool requiresApproval,
    LaunchAtLoginPresentationState state, const platform::DesktopVocabulary& words);

class BackgroundModeCard : public QWidget {
    Q_OBJECT
public:
    BackgroundModeCard(LaunchAtLoginManager& manager, const platform::DesktopVocabulary& words, bool dark,
        QWidget* parent = nullptr);

    void setDark(bool dark);
    /// Shows the manager's state again.
    void refresh();

    ToggleSwitch* toggle() const { return m_switch; }
    QLabel* statusWord() const { return m_statusWord; }
    LineLimitedLabel* noticeText() const { return m_noticeText; }
    QPushButton* noticeButton() const { return m_noticeButton; }
    const LoginNotice& notice() const { return m_notice; }

signals:
    void contentChanged();

private:
    LaunchAtLoginManager& m_manager;
    const platform::DesktopVocabulary& m_words;
    bool m_dark = false;
    LoginNotice m_notice;
    ShownContent<std::pair<LoginStatusWord, LoginNotice>> m_shown;
    CardHeading* m_heading = nullptr;
    QWidget* m_divider = nullptr;
    LineLimitedLabel* m_switchTitle = nullptr;
    LineLimitedLabel* m_switchDetail = nullptr;
    ToggleSwitch* m_switch = nullptr;
    QLabel* m_statusWord = nullptr;
    QWidget* m_noticeBlock = nullptr;
    LineLimitedLabel* m_noticeText = nullptr;
    QPushButton* m_noticeButton = nullptr;
};

} // namespace tav
