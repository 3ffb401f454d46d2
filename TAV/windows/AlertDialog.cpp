#include "TAV/windows/AlertDialog.h"

#include "TAV/windows/look/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtMath>

namespace tav {

namespace {
constexpr int alertWidth = 420;
constexpr int horizontalMargin = 22;

/// The message as a selectable text of `width`: the layout itself breaks a word longer than the
/// line where it reaches the edge, so what the user selects and copies is the message unchanged
/// (a break character added to the text would be copied with it).
QTextEdit* messageText(
    const QString& text, const QFont& font, const QColor& color, int width, QWidget* parent)
{
    auto* edit = new QTextEdit(parent);
    edit->setReadOnly(true);
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse);
    edit->setFocusPolicy(Qt::ClickFocus);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit->viewport()->setAutoFillBackground(false);
    edit->setFont(font);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::Base, Qt::transparent);
    edit->setPalette(palette);
    edit->document()->setDocumentMargin(0);
    edit->setLineWrapMode(QTextEdit::FixedPixelWidth);
    edit->setLineWrapColumnOrWidth(width);
    edit->setPlainText(text);
    edit->setFixedSize(width, qCeil(edit->document()->size().height()));
    return edit;
}

} // namespace

QString AlertDialog::breakingLongWords(const QString& text, const QFont& font, int width)
{
    const QFontMetricsF metrics(font);
    QString result;
    result.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QString word = text.mid(start, end - start);
        if (metrics.horizontalAdvance(word) > width) {
            // Between grapheme clusters only, so no letter and its marks are parted.
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
            qsizetype from = 0;
            for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
                if (from > 0)
                    result += QChar(0x200B); // a zero-width space: a break, nothing drawn
                result += word.mid(from, at - from);
                from = at;
            }
        } else {
            result += word;
        }
        while (end < text.size() && text.at(end).isSpace())
            result += text.at(end++);
        start = end;
    }
    return result;
}

AlertDialog::AlertDialog(ContentAlertContent content, bool dark, QWidget* parent)
    : QDialog(parent)
    , m_content(std::move(content))
    , m_dark(dark)
{
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_NoSystemBackground);
    // The title bar shows nothing of the alert's data.
    setWindowTitle(QStringLiteral("TAV"));
    const int textWidth = alertWidth - 2 * horizontalMargin;
    const QFont titleFont = theme::font(theme::TextStyle::headline);
    const QFont messageFont = theme::font(theme::TextStyle::callout);
    auto* title = new QLabel(breakingLongWords(m_content.title, titleFont, textWidth), this);
    title->setObjectName(QStringLiteral("alertTitle"));
    theme::styleLabel(*title, titleFont, theme::primaryText(dark));
    title->setWordWrap(true);

    QTextEdit* message
        = messageText(m_content.message, messageFont, theme::secondaryText(dark), textWidth, this);
    message->setObjectName(QStringLiteral("alertMessage"));

    m_primary = new QPushButton(this);
    // Button titles are fixed texts, but a "&" in them must not become a mnemonic.
    m_primary->setText(QString(m_content.primaryTitle).replace(QLatin1Char('&'), QStringLiteral("&&")));
    m_primary->setObjectName(QStringLiteral("alertPrimary"));
    theme::styleButton(*m_primary,
        m_content.primaryIsDestructive ? theme::ButtonRole::destructive : theme::ButtonRole::prominent, dark);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    if (m_content.hasCancel) {
        m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
        m_cancel->setObjectName(QStringLiteral("alertCancel"));
        theme::styleButton(*m_cancel, theme::ButtonRole::plain, dark);
        buttons->addWidget(m_cancel);
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
        // Return presses the button that has the focus, as everywhere on the desktop; with the
        // focus on no button it presses Cancel, so it never confirms what cannot be undone unasked.
        m_cancel->setAutoDefault(true);
        m_primary->setAutoDefault(true);
        m_cancel->setDefault(true);
        setTabOrder(m_cancel, m_primary);
        m_cancel->setFocus(Qt::OtherFocusReason);
    } else {
        m_primary->setDefault(true);
    }
    buttons->addWidget(m_primary);
    connect(m_primary, &QPushButton::clicked, this, [this] {
        m_primaryClicked = true;
        accept();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(horizontalMargin, 20, horizontalMargin, 18);
    layout->setSpacing(0);
    layout->addWidget(title);
    layout->addSpacing(8);
    layout->addWidget(message);
    layout->addSpacing(20);
    layout->addLayout(buttons);

    // Fixed width; the height follows the wrapped message.
    ensurePolished();
    setFixedSize(alertWidth, layout->totalHeightForWidth(alertWidth));

    connect(this, &QDialog::finished, this, [this] {
        emit chosen(m_primaryClicked || !m_content.hasCancel ? Choice::primary : Choice::cancel);
    });
}

AlertDialog* AlertDialog::present(ContentAlertContent content, bool dark, QWidget* parent,
    std::function<void(AlertDialog* dialog, Choice choice)> onChosen)
{
    auto* dialog = new AlertDialog(std::move(content), dark, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &AlertDialog::chosen, parent,
        [dialog, onChosen = std::move(onChosen)](Choice choice) { onChosen(dialog, choice); });
    dialog->open();
    return dialog;
}

void AlertDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::themeBackground(m_dark, QRectF(rect())));
}

} // namespace tav
