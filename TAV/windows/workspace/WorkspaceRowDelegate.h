#pragma once
// Paints the workspace's rows from the list model's row values: folder rows and
// shortcut rows with their tiles, texts, chips, switch and menu glyph. It keeps
// nothing between paints; the only lookup it makes is a scope chip's one
// application.

#include <QStyledItemDelegate>

namespace tav {

struct ShortcutRowValue;

// The rows' paint helpers, shared with the drag previews that copy a row.
namespace rowpaint {
/// A symbol `size` pixels square, centred in `box`.
void drawSymbol(QPainter& p, const QString& name, const QRectF& box, int size, const QColor& color);
/// One line of text from data, elided at its end.
void drawLine(QPainter& p, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
    Qt::Alignment alignment = Qt::AlignLeft);
/// A row's handle glyph.
void drawHandle(QPainter& p, const QRectF& handle, bool dark);
/// The kind label, and for a hold-to-trigger shortcut "•" and the hold time in the accent colour.
void drawKindLine(QPainter& p, const QRectF& box, const ShortcutRowValue& value, bool dark);
} // namespace rowpaint

class WorkspaceListView;

class WorkspaceRowDelegate final : public QStyledItemDelegate {
public:
    explicit WorkspaceRowDelegate(WorkspaceListView& view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    WorkspaceListView& m_view;
};

} // namespace tav
