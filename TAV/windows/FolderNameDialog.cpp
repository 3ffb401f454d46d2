/*
 * Builds the folder-name sheet and keeps it in step with the typed text. A text change runs
 * limitName, which cuts the text, drops the last error and calls showState; that derives hint,
 * counter and button state from the field and m_errorMessage. commit hands the trimmed name to the
 * callback and either stays open with the returned error or accepts. Showing and hiding the dialog
 * begin and end the capture session.
 */
#include "TAV/windows/FolderNameDialog.h"

#include "TAV/model/Identifiers.h"
#include "TAV/model/ShortcutFolder.h"
#include "TAV/windows/look/SheetWidgets.h"
#include "TAV/windows/look/SurfaceFrame.h"
#include "TAV/windows/look/TAVSurfaceModifier.h"
#include "TAV/windows/look/Theme.h"

#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tav {

namespace {

constexpr int sheetWidth = 440;

/// A field that knows whether an input method is composing: cutting its text then would
/// break the composition.
class FolderNameField final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    bool isComposing() const { return m_composing; }
    std::function<void()> onCompositionEnded;

protected:
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        // m_composing has to be current before the base class handles the event, because committed
        // text can emit textChanged from in there and limitName then asks isComposing. The
        // callback runs only on the step from composing to not composing, so a composition that
        // ends without changing the text still reaches limitName.
        const bool wasComposing = m_composing;
        m_composing = !event->preeditString().isEmpty();
        QLineEdit::inputMethodEvent(event);
        if (wasComposing && !m_composing && onCompositionEnded)
            onCompositionEnded();
    }

private:
    bool m_composing = false;
};

} // namespace

FolderNameDialog::FolderNameDialog(CaptureSessionHost& sessionHost, bool dark, QString title, QString actionTitle,
    QString initialName, CommitCallback onCommit, QWidget* parent)
    : QDialog(parent)
    , m_dark(dark)
    , m_onCommit(std::move(onCommit))
    , m_captureSession(sessionHost)
{
    setWindowModality(Qt::WindowModal);
    // paintEvent fills the whole rectangle itself, so a system background would only be painted
    // over.
    setAttribute(Qt::WA_NoSystemBackground);
    setWindowTitle(title);

    // Header.
    auto* tile = new sheet::SymbolTile(QStringLiteral("folder.badge.plus"), 50, 14, 1.0, 26, false, this);
    auto* eyebrow = new QLabel(QStringLiteral("ORGANIZE SHORTCUTS"), this);
    theme::styleLabel(*eyebrow, theme::eyebrowFont(1.1), theme::themeCyan());
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("folderNameTitle"));
    theme::styleLabel(*titleLabel, theme::font(theme::TextStyle::title3, QFont::Bold), theme::primaryText(dark));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(eyebrow);
    titles->addWidget(titleLabel);
    auto* header = new QHBoxLayout;
    header->setSpacing(13);
    header->addWidget(tile, 0, Qt::AlignVCenter);
    header->addLayout(titles, 1);

    // Name block.
    auto* block = new SurfaceFrame(TAVSurfaceModifier{dark, false, 16}, this);
    // limitName casts m_field back to FolderNameField, so the member must keep pointing to an
    // object of this class.
    auto* field = new FolderNameField(block);
    m_field = field;
    m_field->setObjectName(QStringLiteral("folderNameField"));
    m_field->setPlaceholderText(QStringLiteral("Folder Name"));
    m_field->setFont(theme::font(theme::TextStyle::body));
    m_field->setMinimumHeight(26);
    theme::styleTextField(*m_field, dark);
    m_hint = new QLabel(block);
    m_hint->setObjectName(QStringLiteral("folderNameHint"));
    m_counter = new QLabel(block);
    m_counter->setObjectName(QStringLiteral("folderNameCounter"));
    theme::styleLabel(*m_counter, theme::font(theme::TextStyle::caption), theme::secondaryLabel(dark));
    theme::styleLabel(*m_hint, theme::font(theme::TextStyle::caption), theme::secondaryLabel(dark));
    m_hint->setWordWrap(true);
    auto* hintRow = new QHBoxLayout;
    hintRow->setSpacing(8);
    hintRow->addWidget(m_hint, 1);
    hintRow->addWidget(m_counter, 0, Qt::AlignRight | Qt::AlignVCenter);
    auto* blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(16, 16, 16, 16);
    blockLayout->setSpacing(6);
    blockLayout->addWidget(m_field);
    blockLayout->addLayout(hintRow);

    // Buttons.
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("folderNameCancel"));
    theme::styleButton(*m_cancel, theme::ButtonRole::plain, dark);
    // Return presses the button that has the focus, else the default one.
    m_cancel->setAutoDefault(true);
    // QPushButton reads a single & as a mnemonic mark; doubled, it is shown as a character: "A &
    // B" becomes "A && B".
    m_action = new QPushButton(QString(actionTitle).replace(QLatin1Char('&'), QStringLiteral("&&")), this);
    m_action->setObjectName(QStringLiteral("folderNameAction"));
    theme::styleButton(*m_action, theme::ButtonRole::prominent, dark);
    // Return in the field presses the default button, and only while it is enabled.
    m_action->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_action);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(16);
    layout->addLayout(header);
    layout->addWidget(block);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_action, &QPushButton::clicked, this, &FolderNameDialog::commit);
    connect(m_field, &QLineEdit::textChanged, this, &FolderNameDialog::limitName);
    field->onCompositionEnded = [this] { limitName(); };

    // Set after the connections, so a long initial name is cut by limitName too. An empty one
    // changes nothing and emits no textChanged, hence the explicit showState.
    m_field->setText(initialName);
    showState();
    // Polishing and filling in the hint come before measuring, since the height at sheetWidth
    // depends on the fonts and on how the hint wraps.
    ensurePolished();
    setFixedSize(sheetWidth, layout->totalHeightForWidth(sheetWidth));
}

FolderNameDialog::~FolderNameDialog() = default;

bool FolderNameDialog::canCommit(const QString& name)
{
    return ShortcutFolder::isValidName(name.trimmed());
}

QString FolderNameDialog::counterText(const QString& name)
{
    // Counts the text as typed, whereas canCommit trims first: "  ab " counts as 5 here but is
    // checked as "ab".
    return theme::lengthCounterText(userPerceivedLength(name), ShortcutFolder::maximumNameLength);
}

QString FolderNameDialog::hintText(const std::optional<QString>& errorMessage)
{
    if (errorMessage)
        return *errorMessage;
    return QStringLiteral("Folder names can contain up to %1 characters.").arg(ShortcutFolder::maximumNameLength);
}

QString FolderNameDialog::limitedName(const QString& name)
{
    if (userPerceivedLengthAtMost(name, ShortcutFolder::maximumNameLength))
        return name;
    return userPerceivedPrefix(name, ShortcutFolder::maximumNameLength);
}

QString FolderNameDialog::name() const
{
    return m_field->text();
}

void FolderNameDialog::commit()
{
    const QString trimmed = name().trimmed();
    // commit is public and can be called without the button, so it can't rely on the button being
    // disabled for a bad name.
    if (!canCommit(trimmed))
        return;
    // Without a callback there is no error, and the dialog accepts.
    std::optional<QString> error = m_onCommit ? m_onCommit(trimmed) : std::nullopt;
    if (error) {
        // The dialog stays open with the typed text untouched; the next text change clears the
        // message in limitName.
        m_errorMessage = std::move(error);
        showState();
        return;
    }
    accept();
}

void FolderNameDialog::limitName()
{
    // While composing, only the cut is put off; the error is still cleared and the counter
    // refreshed. onCompositionEnded calls this again to catch up.
    if (!static_cast<FolderNameField*>(m_field)->isComposing()) {
        const QString limited = limitedName(m_field->text());
        if (limited != m_field->text()) {
            // setText moves the cursor to the end, so its place is taken first and clamped to the
            // shorter text. With 80 plain letters and one more inserted after the tenth, the
            // cursor is at 11, the text is cut from 81 to 80, and the cursor returns to 11 instead
            // of jumping to 80.
            const int cursor = std::min(m_field->cursorPosition(), int(limited.size()));
            // Runs this again through textChanged, with nothing left to cut.
            m_field->setText(limited);
            m_field->setCursorPosition(cursor);
        }
    }
    m_errorMessage.reset();
    showState();
}

void FolderNameDialog::showState()
{
    m_hint->setText(hintText(m_errorMessage));
    theme::setLabelColor(*m_hint, m_errorMessage ? theme::systemRed(m_dark) : theme::secondaryLabel(m_dark));
    m_counter->setText(counterText(m_field->text()));
    m_action->setEnabled(canCommit(m_field->text()));
}

void FolderNameDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_captureSession.beginSession();
    m_field->setFocus(Qt::OtherFocusReason);
}

void FolderNameDialog::hideEvent(QHideEvent* event)
{
    // Balances beginSession in showEvent. accept and reject both hide the dialog, so they end the
    // session through here.
    m_captureSession.endSession();
    QDialog::hideEvent(event);
}

void FolderNameDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::themeBackground(m_dark, QRectF(rect())));
}

} // namespace tav
