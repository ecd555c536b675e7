// The structured save-as without widgets: the rows that a "._sa" set-up file describes and the
// file name composed from the folder chosen, the parts chosen in the lists or typed into the
// fields, and a suffix. TfrmSaveAsEx (sd_Save) shows the rows and keeps them in step.
//
// Set-up file (ini, code page 1251): section "global" with Count, Caption and BFF_Title; one
// section per row, named "1" .. Count, with Items (0 or less: a typed field; n: a list of n
// entries Item01 .. ItemNN, each "display text|value"), IsDirEnd (a folder separator follows
// the part), Visible (0: the row has no control and adds nothing) and Description (the label).
#pragma once

#include <string>
#include <vector>

// One row of the dialog. Texts are UTF-8.
struct TSaveAsExRow {
    int Items = 0;                   // 0 or less: a typed field; n >= 1: a list of n entries
    int IsDirEnd = 0;                // nonzero: a folder separator follows this part
    int Visible = 1;                 // 0: no controls, nothing in the name
    std::vector<std::string> Values; // the parts behind the list entries
    std::vector<std::string> Texts;  // the list entries as shown
    std::string Description;         // the row's label
    std::string Text = "x";          // a typed field's text
    int Selected = 0;                // a list's chosen entry
};

class TSaveAsExSetup {
public:
    // Rows and entries read from a set-up file at most.
    static constexpr int kMaxRows = 99;
    static constexpr int kMaxItems = 99; // "Item%02d" names two digits

    TSaveAsExSetup();
    virtual ~TSaveAsExSetup() = default;

    // Rebuilds Rows, Caption, BffTitle and VisibleCount from SetupFile. A missing or unreadable
    // file, or one without rows, gives no rows. Count and Items are held to 0 .. 99.
    void ReadSetup();
    // ComposedName := BaseDir + "/" + for each visible row its part (the typed text, or the value
    // of the chosen entry) and "/" after it when IsDirEnd, + Suffix. Returns it.
    //
    // A part never leads out of BaseDir: '\' in a part counts as a folder separator, and empty
    // folder names, "." and ".." are dropped from it, so neither a set-up value nor a typed text
    // can climb above the chosen folder or start a path of its own.
    const std::string& Compose();
    // The part a text contributes, as Compose takes it.
    static std::string SafePart(const std::string& text);

    std::vector<TSaveAsExRow> Rows; // one per section 1 .. Count, visible or not
    std::string Caption;            // the dialog's caption
    std::string BffTitle;           // title of the folder browser
    int VisibleCount = 0;
    std::string SetupFile;    // path of the set-up file
    std::string Suffix;       // appended to every composed name
    std::string ComposedName; // the name composed last
    std::string BaseDir;      // the folder the name starts with; the current folder at first
};
