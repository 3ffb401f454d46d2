#pragma once
// A window-modal alert drawn with plain texts, so that names inside them show
// verbatim: a title, a message, a primary button and, for confirmations,
// Cancel (also Escape).

#include "TAV/windows/ContentAlert.h"

#include <QDialog>

#include <functional>

class QFont;
class QPushButton;

namespace tav {

class AlertDialog : public QDialog {
    Q_OBJECT
public:
    enum class Choice { primary, cancel };

    AlertDialog(ContentAlertContent content, bool dark, QWidget* parent = nullptr);

    /// Opens an alert over `parent` that deletes itself once closed; `onChosen` runs in
    /// `parent`'s context with the alert and the choice, so a caller can tell a stale alert.
    static AlertDialog* present(ContentAlertContent content, bool dark, QWidget* parent,
        std::function<void(AlertDialog* dialog, Choice choice)> onChosen);

    /// `text` with a break allowed between any two characters of each word wider than `width` in
    /// `font`, so such a word wraps where it reaches the edge instead of being cut there. For the
    /// title, which cannot be selected; the message wraps such words by its own layout.
    static QString breakingLongWords(const QString& text, const QFont& font, int width);

    const ContentAlertContent& content() const { return m_content; }
    QPushButton* primaryButton() const { return m_primary; }
    /// Absent for an alert without Cancel.
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    /// Once, as the alert closes: Escape and closing the window count as Cancel, or as the
    /// only button when there is no Cancel.
    void chosen(tav::AlertDialog::Choice choice);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentAlertContent m_content;
    bool m_dark;
    QPushButton* m_primary = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_primaryClicked = false;
};

} // namespace tav
