/*
 * Builds a row of sunken plain-text labels in a horizontal layout, one per given width. SetText
 * widens any panel but the last to fit its text, never below its given width; out-of-range indexes
 * make Text and Panel return empty and SetText do nothing.
 */
#include "app/StatusPanels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

TStatusPanels::TStatusPanels(std::initializer_list<int> widths, QWidget* parent) : QWidget(parent) {
    // The widths are those of a small sans-serif font of 8 points.
    QFont small = font();
    small.setFamily(QStringLiteral("Arial"));
    small.setPointSize(8);
    setFont(small);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    for (const int* width = widths.begin(); width != widths.end(); ++width) {
        auto* panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setTextFormat(Qt::PlainText);
        panel->setContentsMargins(2, 0, 2, 0);
        panel->setMinimumWidth(0);
        // Every width but the last is fixed; the last panel's width is only recorded, and it takes
        // stretch 1.
        if (width + 1 != widths.end()) {
            panel->setFixedWidth(*width);
            layout->addWidget(panel);
        } else {
            layout->addWidget(panel, 1);
        }
        panels.push_back(panel);
        this->widths.push_back(*width);
    }
    // Panels that do not fit a narrow window are cut off at its edge instead of widening it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(fontMetrics().height() + 8);
}

QString TStatusPanels::Text(int index) const {
    return index >= 0 && index < Count() ? panels[size_t(index)]->text() : QString();
}

void TStatusPanels::SetText(int index, const QString& text) {
    if (index < 0 || index >= Count()) return;
    QLabel* panel = panels[size_t(index)];
    panel->setText(text);
    if (index + 1 == Count()) return; // the last panel takes the rest anyway
    const QMargins margins = panel->contentsMargins();
    // Needed width: text advance, both content margins and the frame on each side; 60 px of text,
    // margins 2+2 and a 1 px frame give 66.
    const int needed = panel->fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() +
                       2 * panel->frameWidth();
    panel->setFixedWidth(std::max(widths[size_t(index)], needed));
}

QLabel* TStatusPanels::Panel(int index) const {
    return index >= 0 && index < Count() ? panels[size_t(index)] : nullptr;
}
