#pragma once
// The icon tile of a card's heading: a 46 × 46 rounded square filled with one
// colour or a theme gradient, carrying one symbol centred on it.

#include <QColor>
#include <QWidget>

namespace tav {

class CardIconTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 46;

    explicit CardIconTile(QWidget* parent = nullptr);

    void setFill(const QColor& color);
    /// The theme's diagonal gradient, top-leading to bottom-trailing.
    void setGradient(const QColor& from, const QColor& to);
    void setSymbol(const QString& name, int pixelSize, const QColor& color);
    const QString& symbolName() const { return m_symbol; }

    QSize sizeHint() const override { return QSize(side, side); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_from;
    /// Invalid for a plain fill.
    QColor m_to;
    QString m_symbol;
    int m_symbolSize = 19;
    QColor m_symbolColor = Qt::white;
};

} // namespace tav
