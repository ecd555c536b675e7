// The newer instrument generation (models 611 to 799): the control word and DAC, the identity
// text and the device ini, the sensors and live mode, and the segment table that the
// processor's program reads from its data memory to place a long trace in several banks.
#pragma once

#include <limits>

#include "libs/korvane/RelmoBase.h"

// One row of the segment table: a bank of the ring with its gain.
struct TSegmentRow {
    uint16_t SegCode = 0;     // gain/channel code
    uint16_t SegRingPos = 0;  // ring position
    uint16_t SegGain = 0;     // value sent with the code
    uint16_t SegBase = 0;     // processor buffer address
    uint16_t SegPoints = 0;   // points of the segment
    uint16_t SegPerPhase = 0; // points per interleave phase
};

// The parameter block as written into processor data memory at AdrPrm: mask, count, rows 0..4
// (segments), row 5 (points per period, PulseSamples, SweepsPerStart, StartSkip / 4, vA | vA2,
// Mask) and row 6 (vZ, Gap / 4, Overlap, Tail / 2, and the ModeZ scaling shift in the last two
// words).
struct TSegmentTable {
    uint16_t Mask = 0;
    uint16_t Count = 0;
    TSegmentRow Rows[7];

    // Word i of the 44-word block (0..43) as the instrument finds it (word 42 is modeZ).
    uint16_t Word(int i, int modeZ) const;
};

class TRelmoPlus : public TRelmoBase {
public:
    static constexpr int kSegmentRows = 5;

    TRelmoPlus();
    ~TRelmoPlus() override;

    int ConnectDevice(int load) override;
    int AttachDevice(TQZVDevInfo* info, TPort* link) override;
    int SetupModule() override;
    double GetStartDelay() override;
    int SendMeasSetup() override;
    int StartAccumulation(const TAcqRecord& acq) override;
    int MeasureZero(int a, int step, int count, int* level, int* noise, int* full) override;
    int LoadBlock(int a, int step, int count, int shift, uint32_t* values, int wide) override;
    int LoadOverBlock(int a, int step, int count, int shift, uint32_t* values, int threshold,
                      uint32_t saturation) override;
    int ReadTrace(int first, int step, int n, uint32_t* values, uint32_t* full, uint32_t* threshold) override;
    int ReadIdentity() override;
    int Service(int code, int* value, void* data) override;

    // The identity text (an ini without section name) applied to the fields.
    void ApplyIdentityText(const char* text);
    // Service code 17: section Model of the device ini (the model's parameter-choice file); its
    // NomTakt, when it has one, is the sample spacing the identification is checked against.
    void ReadDeviceIni(const char* path);
    // Whether the identification in Info holds, asked when the device is attached: the record
    // read once more must give the same fields (the wire has no checksum: one of two reads that
    // differ was spoiled), and its sample spacing, 2000 / TimeBase ns, must be the model's
    // NomTakt within kTimeBaseTolerance when the model's files give one. Else Error 7, logged
    // with what was read.
    bool CheckIdentification();
    // True when a time base gives the sample spacing nomTakt (ns) within kTimeBaseTolerance, or
    // when nomTakt is no spacing (not finite or not positive: the model's files give none). A
    // time base that is not finite or not positive never fits.
    static bool TimeBaseFits(double timeBase, double nomTakt);
    static constexpr double kTimeBaseTolerance = 0.01;
    // Calibrates the DAC so that the mean level comes to x: 1, or 0 when it cannot.
    int CalibrateDac(double x);
    // Sensors (service codes 12, 14, 20): true with the value when read.
    bool ReadTemperature(int* value);
    bool ReadPower(int* value, const void* data);
    bool ReadVoltage(int* value);
    int LiveMode(int value);
    // Builds the segment table from the plan; false when the segments cannot hold it.
    bool SegmentCompute();
    int SegmentUpload();
    // 0x91 after the upload: 1 when the instrument is ready.
    int SegmentStatus();
    int LoadOverRuns(int first, int step, int count, int shift, uint32_t* values, int threshold, uint32_t saturation,
                     int row);
    // Level steps at segment boundaries; b is the density (1 or 2 for interleaved reads).
    void CorrectSegmentSteps(uint32_t* values, int first, int n, int b);
    static int SmoothBoundary(uint32_t* values, int s, int n, int b);

    TSegmentTable SegmentTable;
    int16_t AdrPrm = 0x3F00;
    double Dly = 0;
    TString DeviceIni;
    double NomTakt = std::numeric_limits<double>::quiet_NaN(); // device ini [Model] NomTakt, ns

private:
    // NumOvl := value when it is 1..4, else kept and the warning logged.
    void TakeNumOvl(int value, const char* warning);
    // Whether a sensor code may talk to the instrument now.
    bool SensorsIdle() const { return Run.Mode != 0 && Run.StepState == 1; }
    // The interleaved reconstruction of ReadTrace (ModeZ, step below 2).
    int ReadInterleaved(int first, int step, int n, uint32_t* values, uint32_t* full, uint32_t* threshold);
    // Number of segment rows in use.
    int UsedRows() const;
};
