// The answers a modal dialog of the program ends with: QDialog::exec() of every form returns
// one of these (the classic modal result codes, which the message boxes share).
#pragma once

enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};
