#include "TAV/shell/HelpPanel.h"

#include <QApplication>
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

HelpPanel::HelpPanel(QWidget* parent)
    : QDialog(parent)
{
    // A title-less panel without window buttons; it is moved by its background instead.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    setWindowModality(Qt::ApplicationModal);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->setContentsMargins(24, 24, 24, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setFixedSize(iconSize, iconSize);
    icon->setPixmap(QApplication::windowIcon().pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    auto* title = new QLabel(titleText(), this);
    title->setObjectName(QStringLiteral("title"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title, 0, Qt::AlignLeft);

    auto* support = new QLabel(supportText(), this);
    support->setObjectName(QStringLiteral("support"));
    support->setWordWrap(true);
    // The text's width fixes the panel's: 430 points with the margins at either side.
    support->setFixedWidth(panelWidth - 2 * 24);
    layout->addWidget(support, 0, Qt::AlignLeft);

    m_okButton = new QPushButton(okButtonText(), this);
    m_okButton->setDefault(true);
    m_okButton->setAutoDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &HelpPanel::dismiss);
    layout->addWidget(m_okButton, 0, Qt::AlignHCenter);
}

void HelpPanel::run()
{
    HelpPanel panel;
    panel.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = panel.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        panel.move(frame.topLeft());
    }
    panel.exec();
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
