// The system's beeps: the default beep and a tone of a frequency and duration. Neither blocks
// its caller: the sounds are queued and played one after another on a thread of their own, so
// a beep after a measurement never holds up the window. Where the machine has no speaker that
// the program may drive, nothing sounds and the calls say so. Tests put their own beeper in.
#pragma once

class TBeeper {
public:
    virtual ~TBeeper() = default;
    // Both return false when no sound could be queued (no speaker device to drive).
    virtual bool DefaultBeep() = 0;
    virtual bool Tone(int frequencyHz, int durationMs) = 0;
};

// The PC speaker through the console's tone call, played from a queue on a worker thread.
class TSpeakerBeeper : public TBeeper {
public:
    bool DefaultBeep() override;
    bool Tone(int frequencyHz, int durationMs) override;
};

// The beeper in force: the one set last, or the speaker. Never null.
TBeeper& Beeper();
// Sets the beeper (not owned); null goes back to the speaker.
void SetBeeper(TBeeper* beeper);
