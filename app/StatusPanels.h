// A status bar of fixed-width panels, each a sunken text field, as the trace windows (and the
// main window) show them along their bottom edge. The last panel takes the rest of the width.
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
    // Sets the panel's text; nothing for an index outside the panels.
    void SetText(int index, const QString& text);
    QLabel* Panel(int index) const;

private:
    std::vector<QLabel*> panels;
};
