/*
 * Keeps one tick per other window and turns each tick change into commands on the target: copy and
 * paste on a tick, delete on an untick.
 */
#include "app/dialogs/sd_WPastCore.h"

TWndPastCore::TWndPastCore(std::vector<TWindowLine> others, const std::vector<std::string>& comparisonNames,
                           TWndPastTarget* target)
    : Lines(SortedWindowLines(std::move(others))), Checked(Lines.size(), false), target(target) {
    for (const std::string& name : comparisonNames) {
        int line = FindLineIgnoringCase(Lines, name);
        // A name that matches no line ticks nothing; two names that match the same line tick it
        // once.
        if (line >= 0) Checked[size_t(line)] = true;
    }
}

bool TWndPastCore::ClickCheck(int line, bool ticked) {
    if (line < 0 || size_t(line) >= Lines.size()) return false;
    Checked[size_t(line)] = ticked;
    // Without a target the tick is only stored.
    if (!target) return ticked;
    if (ticked) {
        target->CopyTrace(Lines[size_t(line)].Window);
        if (target->CanPaste())
            target->PasteTrace();
        else
            Checked[size_t(line)] = false;
    } else {
        const std::vector<std::string> names = target->ComparisonNames();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == Lines[size_t(line)].Text) {
                // Names start at trace index 1, so names[i] is trace i + 1.
                target->DeleteComparison(int(i) + 1);
                break;
            }
    }
    // This runs after both ticks and unticks.
    target->DeactivateKeys();
    return Checked[size_t(line)];
}
