#pragma once
// The header card's content: the logo, the title block and the three metric
// tiles (Input, Active, Version), as one wide row when its natural width fits
// the card and as a compact column otherwise, decided again at every resize.

#include "TAV/controller/TAVStatus.h"
#include "TAV/windows/cards/ShownContent.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QWidget>

class QLabel;

namespace tav {

class TAVController;

/// One metric tile's content.
struct MetricTileContent {
    QString title;
    QString symbolName;
    QString value;
    QColor tint;

    bool operator==(const MetricTileContent&) const = default;
};

/// The three tiles in order: Input (green "Listening", or "Paused" in the status colour), Active
/// (the enabled count in plain digits) and Version.
QList<MetricTileContent> metricTiles(
    bool listenerActive, StatusKind statusKind, qsizetype enabledBindingCount, const QString& versionText, bool dark);

enum class HeaderArrangement { wideRow, compactColumn };
/// The wide row whenever its natural width fits the width offered.
HeaderArrangement headerArrangement(int offeredWidth, int wideRowNaturalWidth);

/// One tile: the symbol and value over the upper-cased title, on a tinted inset.
class MetricTile : public QWidget {
    Q_OBJECT
public:
    explicit MetricTile(QWidget* parent = nullptr);

    void setContent(const MetricTileContent& content, bool dark);
    const MetricTileContent& content() const { return m_content; }
    /// The title as drawn.
    QString shownTitle() const { return m_content.title.toUpper(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MetricTileContent m_content;
    bool m_dark = false;
};

class HeaderCard : public QWidget {
    Q_OBJECT
public:
    /// The card's padding, inside this widget so the logo's shadow can fall into it.
    static constexpr int padding = 20;
    static constexpr int logoSide = 72;

    HeaderCard(TAVController& controller, bool dark, QWidget* parent = nullptr);

    void setDark(bool dark);
    void refresh();

    /// The width the wide row takes at its natural size, padding excluded.
    int wideRowNaturalWidth() const;
    HeaderArrangement arrangement() const { return m_arrangement; }
    const QList<MetricTile*>& tiles() const { return m_tiles; }
    QList<QLabel*> titleLabels() const { return {m_caption, m_title, m_tagline}; }
    QRect logoRect() const { return m_logoRect; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void contentChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QSize titleBlockSize() const;
    QSize tilesRowSize() const;
    int measuredHeight(int width) const;
    /// Places everything for `width`.
    void arrange(int width);
    const QPixmap& logoPixmap();

    TAVController& m_controller;
    bool m_dark = false;
    HeaderArrangement m_arrangement = HeaderArrangement::wideRow;
    QRect m_logoRect;
    /// The logo drawn at `m_logoSize` for `m_logoRatio`.
    QPixmap m_logo;
    QSize m_logoSize;
    qreal m_logoRatio = 0;
    QLabel* m_caption = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_tagline = nullptr;
    QList<MetricTile*> m_tiles;
    ShownContent<QList<MetricTileContent>> m_shown;
};

} // namespace tav
