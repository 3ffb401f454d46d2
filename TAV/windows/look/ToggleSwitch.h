#pragma once
// A switch: a painted checkable button. Its owner sets it from the model after
// every change, so it never shows a state the model refused. Its accessible
// value may say more than on or off ("Requires approval").

#include <QAbstractButton>

namespace tav {

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int trackWidth = 38;
    static constexpr int trackHeight = 22;

    explicit ToggleSwitch(QWidget* parent = nullptr);

    void setDark(bool dark);
    /// What assistive technology reads as the switch's value.
    void setAccessibleValue(const QString& value);
    const QString& accessibleValue() const { return m_accessibleValue; }

    QSize sizeHint() const override { return QSize(trackWidth, trackHeight); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_dark = false;
    QString m_accessibleValue;
};

} // namespace tav
