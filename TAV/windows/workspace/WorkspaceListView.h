#pragma once
// The one list view of the shortcut workspace. It never scrolls by itself: it is
// as tall as its rows and the page around it scrolls, so folders and shortcuts
// read as one column with the cards. Its delegate paints the rows; the view
// turns clicks on a row's zones, and keys on its current row, into requests and
// asks for tool tips on hover.

#include "TAV/windows/workspace/DragAndDrop.h"
#include "TAV/windows/workspace/WorkspaceListModel.h"
#include "TAV/windows/workspace/WorkspaceRows.h"

#include <QListView>
#include <QUuid>

#include <optional>

namespace tav {

class ApplicationMetadataCache;

class WorkspaceListView : public QListView {
    Q_OBJECT
public:
    /// Above the first row, and below the last: that one leaves room for the insertion capsule
    /// under the last card, as the gap between two rows does.
    static constexpr int topPadding = 1;
    static constexpr int bottomPadding = 6;

    explicit WorkspaceListView(WorkspaceListModel& model, QWidget* parent = nullptr);

    void setDark(bool dark);
    bool isDark() const { return m_dark; }
    /// Names and icons of scope chips; without one, chips show the stored names.
    void setMetadataCache(ApplicationMetadataCache* cache);
    ApplicationMetadataCache* metadataCache() const { return m_cache; }
    WorkspaceListModel& listModel() const { return m_model; }

    /// The card of row `row` at the list's width (the gap below it excluded).
    int cardHeight(int row) const;
    /// Every row with its gaps and the padding.
    int contentHeight() const;
    /// The point in the viewport at `offset` from the top-left of row `row`'s card.
    QPoint pointInRow(int row, QPointF offset) const;
    /// The centre of a row's zone, in viewport coordinates (tests click there).
    QPoint zoneCentre(int row, int zone) const;

    /// A row and the zone of its card under a point; row -1 and zone none outside every card.
    struct Hit {
        int row = -1;
        RowZone zone = RowZone::none;
    };
    /// The card under `position` (the gaps between cards are none), after any pending relayout.
    Hit cardAt(const QPoint& position) const;
    /// The insertion capsule of a drag in progress; repaints the rows it leaves and reaches.
    void setInsertionMark(const std::optional<InsertionMark>& mark);
    const std::optional<InsertionMark>& insertionMark() const { return m_insertionMark; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void folderActivated(const QUuid& id);
    void folderMenuRequested(const QUuid& id, const QPoint& globalPosition);
    void shortcutEditRequested(const QUuid& id);
    void shortcutEnabledToggled(const QUuid& id, bool isEnabled);
    void shortcutMenuRequested(const QUuid& id, const QPoint& globalPosition);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    void wheelEvent(QWheelEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
        const QList<int>& roles = QList<int>()) override;

private:
    Hit hitAt(const QPoint& position) const;
    // What a click on `zone` of row `row` asks for; `global` places a menu.
    void activateZone(int row, RowZone zone, const QPoint& global);
    // The list never scrolls: the page around it brings the current row into sight.
    void showCurrentRow();

    WorkspaceListModel& m_model;
    void updateAroundRow(const QUuid& id);

    ApplicationMetadataCache* m_cache = nullptr;
    bool m_dark = false;
    std::optional<InsertionMark> m_insertionMark;
};

} // namespace tav
