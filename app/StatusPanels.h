// A status bar of panels, each a sunken text field, as the trace windows (and the main window)
// show them along their bottom edge. A panel has its given width, or more when its text needs
// more (the widths were made for a narrower font than the one on the screen), so that no text is
// cut; the last panel takes the rest of the width.
#pragma once

#include <QString>
#include <QWidget>
#include <initializer_list>
#include <vector>

class QLabel;

class TStatusPanels : public QWidget {
public:
    // One panel per width, in pixels, left to right.
    TStatusPanels(std::initializer_list<int> widths, QWidget* parent = nullptr);

    int Count() const { return int(panels.size()); }
    // The panel's text; empty for an index outside the panels.
    QString Text(int index) const;
    // Sets the panel's text, widening the panel to it; nothing for an index outside the panels.
    void SetText(int index, const QString& text);
    QLabel* Panel(int index) const;

private:
    std::vector<QLabel*> panels;
    std::vector<int> widths; // as given
};
