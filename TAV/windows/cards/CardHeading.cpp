/*
 * Builds a row of icon tile and three stacked texts from a Content value that is read once and not
 * kept. Only fonts and colours can change afterwards, through setDark(), which the constructor
 * also uses for the first styling.
 */
#include "TAV/windows/cards/CardHeading.h"

#include "TAV/windows/cards/CardIconTile.h"
#include "TAV/windows/look/LineLimitedLabel.h"
#include "TAV/windows/look/Theme.h"

#include <QBoxLayout>
#include <QLabel>

#include <climits>

namespace tav {

CardHeading::CardHeading(const Content& content, bool dark, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_icon = new CardIconTile(this);
    m_icon->setGradient(content.gradientFrom, content.gradientTo);
    m_icon->setSymbol(content.symbolName, 19, Qt::white);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_eyebrow = new QLabel(content.eyebrow, this);
    // Titles and explanations wrap rather than being cut in a narrow column.
    m_title = new LineLimitedLabel(INT_MAX, this);
    m_title->setText(content.title);
    m_explanation = new LineLimitedLabel(INT_MAX, this);
    m_explanation->setText(content.explanation);
    texts->addWidget(m_eyebrow);
    texts->addWidget(m_title);
    texts->addWidget(m_explanation);
    // The stretch gives the texts all the width left beside the fixed-size tile, which is what the
    // wrapping labels have to work with.
    row->addLayout(texts, 1);
    // Needs all three labels to exist, so it stays at the end.
    setDark(dark);
}

void CardHeading::setDark(bool dark)
{
    theme::styleLabel(*m_eyebrow, theme::eyebrowFont(1.1), theme::themeCyan());
    m_title->setTextFont(theme::font(theme::TextStyle::headline));
    m_title->setTextColor(theme::primaryText(dark));
    m_explanation->setTextFont(theme::font(theme::TextStyle::caption));
    m_explanation->setTextColor(theme::secondaryText(dark));
}

} // namespace tav
