#pragma once
// The small modal help panel of the Help menu: the application icon, a title, how
// to reach support, and "OK". Escape, Return and "OK" all close it.

#include <QDialog>
#include <QString>

class QPushButton;

namespace tav {

class HelpPanel : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* supportEmailAddress = "support@tavimo.app";
    static constexpr int panelWidth = 430;
    static constexpr int iconSize = 64;

    /// The Help menu's one item, which shows this panel.
    static QString menuItemTitle() { return QStringLiteral("TAV Help"); }
    static QString titleText() { return QStringLiteral("Help"); }
    static QString supportText();
    static QString okButtonText() { return QStringLiteral("OK"); }

    explicit HelpPanel(QWidget* parent = nullptr);

    QPushButton* okButton() const { return m_okButton; }

    /// Ends the panel (the "OK" button, Return and Escape).
    void dismiss() { accept(); }

    /// Shows a new panel centred on the screen and blocks the application until it closes.
    static void run();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPushButton* m_okButton = nullptr;
};

} // namespace tav
