#pragma once
// The pieces the sheets are built from: the rounded cards and panels drawn
// behind their children, gradient symbol tiles, verbatim labels, symbols and
// dividers.

#include "TAV/windows/look/TAVSurfaceModifier.h"

#include <QBrush>
#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;

namespace tav::sheet {

constexpr qreal cardRadius = 18;
/// A card's fill where its gradient starts.
QColor cardBase(bool dark);
/// The tint of a card's outline.
QColor cardBorder(bool dark);
/// The shadow a card casts on the sheet behind it.
TAVSurfaceModifier::Shadow cardShadow();

/// A rounded gradient tile carrying one white symbol.
class SymbolTile final : public QWidget {
public:
    SymbolTile(QString symbolName, int side, qreal radius, qreal opacity, int symbolSize, bool outlined,
        QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbolName;
    qreal m_radius;
    qreal m_opacity;
    int m_symbolSize;
    bool m_outlined;
};

/// A rounded rectangle drawn behind its children by `painter`, antialiased.
class RoundedPanel final : public QWidget {
public:
    using Painter = std::function<void(QPainter&, const QRectF&)>;
    RoundedPanel(Painter painter, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Painter m_painter;
};

/// A card: the gradient fill with its fading outline, at `cardRadius`.
RoundedPanel* makeCard(bool dark, QWidget* parent);
/// An inner panel: `fill` inside a one-pixel `outline`, at `radius`.
RoundedPanel* makePanel(const QBrush& fill, const QColor& outline, qreal radius, QWidget* parent);

/// Whether a label breaks its text into lines at its width or keeps it on one.
enum class LabelLines { one, wrapped };
/// A label styled by `theme::styleLabel`.
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent,
    LabelLines lines = LabelLines::one);
/// A fixed-size label showing the symbol `name` in `color`.
QLabel* makeSymbol(const QString& name, int size, const QColor& color, QWidget* parent);

/// A label after its symbol, one row; the symbol is as tall as the font's line, less 2 pixels.
struct SymbolRow {
    QWidget* row;
    QLabel* symbol;
    QLabel* text;
};
SymbolRow makeSymbolRow(const QString& symbol, const QString& text, const QFont& font, const QColor& color,
    QWidget* parent, LabelLines lines = LabelLines::one);
/// A card's head: its title in the headline font after a symbol, over a muted description.
QWidget* makeCardHeader(
    const QString& symbol, const QString& title, const QString& description, bool dark, QWidget* parent);

/// What a divider is tinted after: the muted text, or the outline of the card it divides, as the
/// editor's cards part their sections.
enum class DividerTint { mutedText, cardOutline };
/// A one-pixel horizontal rule.
QWidget* makeDivider(bool dark, QWidget* parent, DividerTint tint = DividerTint::mutedText);

} // namespace tav::sheet
