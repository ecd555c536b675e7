// What the main window asks of a trace window for the trace commands it forwards: execute the
// command of an action's tag, and set the action's enabled (and checked) state for this window.
// The trace window implements it; the main window reaches it through the active window.
#pragma once

class TAction;

class TTraceCommandTarget {
public:
    virtual ~TTraceCommandTarget() = default;
    // Executes the command of the action's Tag for this window.
    virtual void DoAction(TAction* action) = 0;
    // Sets the action's Enabled (and Checked for some tags) for this window.
    virtual void UpdateActionState(TAction* action) = 0;
};
