#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/base/ModalResult.h"
#include "app/base/Ref.h"
#include "app/dialogs/sd_ShiftCore.h"
#include "app/dialogs/sd_WListCore.h"
#include "app/dialogs/sd_WPastCore.h"
#include "model/SorData.h"

namespace {

// The windows the lines stand for, by their places in the caller's list.
int Window(int n) { return n; }

std::vector<std::string> Texts(const std::vector<TWindowLine>& lines) {
    std::vector<std::string> texts;
    for (const TWindowLine& l : lines) texts.push_back(l.Text);
    return texts;
}

// The trace window W and the main window as the paste dialog sees them: W holds its own trace
// and the comparison traces named in names; the buffer holds what the last copy put there.
class TFakeTarget : public TWndPastTarget {
public:
    void CopyTrace(int window) override {
        log.push_back("copy " + std::to_string(window));
        buffer = window;
    }
    bool CanPaste() override { return names.size() + 1 < 8; }
    void PasteTrace() override {
        log.push_back("paste");
        names.push_back(fileOf(buffer));
    }
    std::vector<std::string> ComparisonNames() override { return names; }
    void DeleteComparison(int index) override {
        log.push_back("delete " + std::to_string(index));
        names.erase(names.begin() + (index - 1));
    }
    void DeactivateKeys() override { log.push_back("keys off"); }

    std::string (*fileOf)(int) = nullptr;
    std::vector<std::string> names;
    std::vector<std::string> log;
    int buffer = -1;
};

const std::vector<TWindowLine> kOthers = {
    {"/t/b.sor", Window(1)}, {"/t/A.sor", Window(2)}, {"/t/c.sor", Window(3)}, {"/t/a.sor", Window(4)}};

std::string FileOfWindow(int w) {
    for (const TWindowLine& l : kOthers)
        if (l.Window == w) return l.Text;
    return "";
}

} // namespace

TEST(WindowList, LinesSortedWithoutCaseAndAnswers) {
    TWndListCore list(kOthers);
    // Equal texts but for case keep the order they were given in.
    EXPECT_EQ(Texts(list.Lines), (std::vector<std::string>{"/t/A.sor", "/t/a.sor", "/t/b.sor", "/t/c.sor"}));
    EXPECT_EQ(list.WindowOf(0), Window(2));
    EXPECT_EQ(list.WindowOf(1), Window(4));
    EXPECT_EQ(list.WindowOf(-1), -1);
    EXPECT_EQ(list.WindowOf(4), -1);
    EXPECT_EQ(ConfirmSelection(-1), mrCancel);
    EXPECT_EQ(ConfirmSelection(0), mrOk);

    // Two windows of one path give two lines; each keeps its window.
    TWndListCore same({{"/t/x.sor", Window(5)}, {"/t/x.sor", Window(6)}});
    EXPECT_EQ(same.WindowOf(0), Window(5));
    EXPECT_EQ(same.WindowOf(1), Window(6));

    EXPECT_EQ(FindLineIgnoringCase(list.Lines, "/T/B.SOR"), 2);
    EXPECT_EQ(FindLineIgnoringCase(list.Lines, "/t/a.sor"), 0); // the first of two
    EXPECT_EQ(FindLineIgnoringCase(list.Lines, "/t/d.sor"), -1);
}

TEST(WindowList, LongPathsLoseTheirFirstFolders) {
    // One unit of width per byte.
    auto width = [](const std::string& s) { return int(s.size()); };
    const std::string path = "/home/user/traces/2024/a.sor";
    const struct {
        int width;
        const char* shown;
    } cases[] = {
        {100, "/home/user/traces/2024/a.sor"},
        {28, "/home/user/traces/2024/a.sor"},
        {27, "/.../user/traces/2024/a.sor"},
        {22, "/.../traces/2024/a.sor"},
        {21, "/.../2024/a.sor"},
        {15, "/.../2024/a.sor"},
        {10, "/.../a.sor"},
        {9, ".../a.sor"},
        {3, "a.sor"},
    };
    for (const auto& c : cases) EXPECT_EQ(MinimizeName(path, c.width, width), c.shown) << c.width;
    EXPECT_EQ(MinimizeName("name.sor", 2, width), "name.sor");
    EXPECT_EQ(MinimizeName("rel/dir/a.sor", 11, width), ".../a.sor");
}

TEST(WindowPaste, TicksFollowTheComparisonTraces) {
    TFakeTarget target;
    target.fileOf = FileOfWindow;
    target.names = {"/T/C.SOR", "/t/a.sor", "/t/gone.sor"};
    TWndPastCore paste(kOthers, target.names, &target);
    // Sorted: A, a, b, c. A comparison name ticks the first line that equals it without case.
    EXPECT_EQ(paste.Checked, (std::vector<bool>{true, false, false, true}));

    // Ticking b copies window 1 and pastes it into W.
    EXPECT_TRUE(paste.ClickCheck(2, true));
    EXPECT_EQ(target.log, (std::vector<std::string>{"copy 1", "paste", "keys off"}));
    EXPECT_EQ(target.names.back(), "/t/b.sor");

    // Unticking deletes W's first comparison trace of exactly that name (index from 1).
    target.log.clear();
    EXPECT_FALSE(paste.ClickCheck(2, false));
    EXPECT_EQ(target.log, (std::vector<std::string>{"delete 4", "keys off"}));

    // Unticking c finds no comparison trace of that exact name ("/T/C.SOR" differs in case).
    target.log.clear();
    EXPECT_FALSE(paste.ClickCheck(3, false));
    EXPECT_EQ(target.log, (std::vector<std::string>{"keys off"}));
    EXPECT_EQ(target.names.size(), 3u);
}

TEST(WindowPaste, AFullWindowUnticksTheLineAgain) {
    TFakeTarget target;
    target.fileOf = FileOfWindow;
    target.names = {"1", "2", "3", "4", "5", "6", "7"}; // W holds eight traces
    TWndPastCore paste(kOthers, target.names, &target);
    EXPECT_FALSE(paste.ClickCheck(3, true));
    EXPECT_FALSE(paste.Checked[3]);
    // The trace was copied into the buffer all the same; nothing was pasted.
    EXPECT_EQ(target.buffer, Window(3));
    EXPECT_EQ(target.log, (std::vector<std::string>{"copy 3", "keys off"}));
    EXPECT_EQ(target.names.size(), 7u);
    // A line that is not there changes nothing.
    EXPECT_FALSE(paste.ClickCheck(9, true));
    EXPECT_FALSE(paste.ClickCheck(-1, true));
}

TEST(RefShift, StepsAndRestoreMoveOnlyTheDrawingOffset) {
    EXPECT_EQ(TRefShiftCore::StepOf(0.4L), 1); // less than one value per pixel: 1
    EXPECT_EQ(TRefShiftCore::StepOf(1.0L), 1);
    EXPECT_EQ(TRefShiftCore::StepOf(37.9L), 37);
    EXPECT_EQ(TRefShiftCore::StepOf(-5.0L), 1);
    EXPECT_EQ(TRefShiftCore::StepOf(__builtin_nanl("")), 1);
    EXPECT_EQ(TRefShiftCore::StepOf(1e30L), 2147483647);

    TRef ref("/t/a.sor");
    ref.SorData->SetShift(2.5);
    ref.OffsetY = 100;
    int changes = 0;
    TRefShiftCore shift(&ref, 37, [&changes] { ++changes; });
    shift.ShiftDown();
    EXPECT_EQ(ref.OffsetY, 137);
    shift.ShiftUp();
    shift.ShiftUp();
    EXPECT_EQ(ref.OffsetY, 63);
    shift.Restore();
    EXPECT_EQ(ref.OffsetY, 2500);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(ref.SorData->GetShift(), 2.5);

    TRefShiftCore zero(&ref, 0);
    EXPECT_EQ(zero.Step, 1);
    TRefShiftCore none(nullptr, 5);
    none.ShiftDown(); // nothing to move
}
