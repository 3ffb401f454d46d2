#pragma once
// A side card's heading: its gradient icon tile beside an eyebrow, a title and
// an explanation that wraps onto every line it needs.

#include <QColor>
#include <QWidget>

class QLabel;

namespace tav {

class CardIconTile;
class LineLimitedLabel;

class CardHeading : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString eyebrow;
        QString title;
        QString explanation;
        QString symbolName;
        QColor gradientFrom;
        QColor gradientTo;
    };

    CardHeading(const Content& content, bool dark, QWidget* parent = nullptr);
    void setDark(bool dark);

private:
    CardIconTile* m_icon = nullptr;
    QLabel* m_eyebrow = nullptr;
    LineLimitedLabel* m_title = nullptr;
    LineLimitedLabel* m_explanation = nullptr;
};

} // namespace tav
