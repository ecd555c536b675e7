// The trace information library inside the program: the trace window's information command
// runs it on a copy of the window's trace, and only a dialog ended with OK changes the window's
// trace. Closing the main window frees the library, which then saves its clipboard.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "app/ChildCommands.h"
#include "app/base/Ref.h"
#include "app/sd_Child.h"
#include "app/sd_Main.h"
#include "host/modules/Modules.h"
#include "support/SorFixtures.h"
#include "tests/melidra/MelidraSupport.h"

using namespace melidratest;

TEST(MelidraInTheProgram, InformationCommandEditsTheWindowsTrace) {
    RemoveFilesNextToExecutable();
    const std::string dir = ScratchDir("melidra-host") + "/";
    auto main = std::make_unique<TfrmMain>();
    main->resize(900, 700);
    main->show();

    auto* ref = new TRef((dir + "h.sor").c_str());
    sorfix::MakeTrace(*ref->SorData, 300, false);
    auto* child = new TfrmChild(main.get());
    child->AddRef(ref);
    EXPECT_FALSE(child->ActionState(ctModeInfo).Enabled) << "no information library yet";
    ASSERT_TRUE(main->Modules->Dll->LoadInfo(VANTREL_MELIDRA_LIBRARY));
    EXPECT_TRUE(child->ActionState(ctModeInfo).Enabled);

    // An edited cable name confirmed with OK reaches the window's trace.
    AnswerForm([](QDialog* d) {
        Child<QLineEdit>(d, "EditCID")->setText("edited cable");
        Child<QPushButton>(d, "btnOk")->click();
    });
    child->DoAction(ctModeInfo);
    EXPECT_TRUE(child->Modified);
    EXPECT_STREQ(ref->SorData->GenParams->CID.c_str(), "edited cable");

    // Copy, then Cancel: the copy the library edited is dropped.
    child->Modified = false;
    const std::string before = TraceDump(*ref->SorData);
    auto copyThenCancel = [](QDialog* d) {
        Child<QLineEdit>(d, "EditFID")->setText("typed fibre");
        Child<QPushButton>(d, "btnCopy")->click();
        d->reject();
    };
    AnswerForm(copyThenCancel);
    child->DoAction(ctModeInfo);
    EXPECT_FALSE(child->Modified);
    EXPECT_EQ(TraceDump(*ref->SorData), before);
    AnswerForm(copyThenCancel);
    EXPECT_EQ(main->Modules->RunInfo(ref, QCoreApplication::instance(), false), 0);
    EXPECT_EQ(TraceDump(*ref->SorData), before);

    // The program lets the library go when its main window closes; the clipboard is saved then.
    main.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::string saved = ReadFileText(ExecutableDir() + "Vantrel._sv");
    EXPECT_NE(saved.find("\nFID=typed fibre\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nFileName=h.sor\n"), std::string::npos) << saved;
    RemoveFilesNextToExecutable();
}
