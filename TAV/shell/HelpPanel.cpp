#include "TAV/shell/HelpPanel.h"

#include "TAV/windows/look/Theme.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace tav {

QString HelpPanel::supportText()
{
    return QStringLiteral("Need help or have a suggestion? Contact me at ")
        + QLatin1String(supportEmailAddress) + QLatin1Char('.');
}

HelpPanel::HelpPanel(QWidget* parent, bool dark)
    : QDialog(parent)
    , m_dark(dark)
{
    // A title-less panel without window buttons; it is moved by its background instead.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    setWindowModality(Qt::ApplicationModal);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    // No title bar lies over the top here, so the bottom gets the margin the alerts have instead.
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setFixedSize(iconSize, iconSize);
    // TAV's own artwork, at the screen's pixel ratio: the application sets no window icon.
    icon->setPixmap(QIcon(QStringLiteral(":/TAV/Logo.svg")).pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    auto* title = new QLabel(titleText(), this);
    title->setObjectName(QStringLiteral("title"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    theme::styleLabel(*title, titleFont, theme::primaryText(dark));
    layout->addWidget(title, 0, Qt::AlignLeft);

    auto* support = new QLabel(supportText(), this);
    support->setObjectName(QStringLiteral("support"));
    theme::styleLabel(*support, theme::font(theme::TextStyle::body), theme::secondaryText(dark));
    support->setWordWrap(true);
    // The text's width fixes the panel's: 430 points with the margins at either side.
    support->setFixedWidth(panelWidth - 2 * 24);
    layout->addWidget(support, 0, Qt::AlignLeft);

    m_okButton = new QPushButton(okButtonText(), this);
    theme::styleButton(*m_okButton, theme::ButtonRole::prominent, dark);
    m_okButton->setDefault(true);
    m_okButton->setAutoDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &HelpPanel::dismiss);
    layout->addWidget(m_okButton, 0, Qt::AlignHCenter);
}

void HelpPanel::present(bool dark)
{
    auto* panel = new HelpPanel(nullptr, dark);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = panel->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        panel->move(frame.topLeft());
    }
    panel->open();
}

void HelpPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::themeBackground(m_dark, QRectF(rect())));
}

void HelpPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

} // namespace tav
