// The commands of the main window as data: every action of its action list with its numeric
// tag, category, shortcut, caption and hint text ids, picture and handler; the menus and the two
// tool bars that show them; the texts of the window's other captions; and the rules that enable
// and check the actions the main window decides itself. The Qt side (MainActionList) builds the
// actions, menus and tool bars from these tables.
//
// Commands that work on a trace are proxies: the main window forwards them by tag to the active
// trace window, which executes and enables them; every action with the same tag does the same.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Categories of the action list. TavoSet holds the actions of the touch-panel edition.
enum TActionCategory : int {
    acFile = 0,
    acMeas,
    acMode,
    acCmp,
    acZoom,
    acSetup,
    acWindow,
    acHelp,
    acFeatures,
    acBatchProcess,
    acTavoSet
};

// What an action runs when it is executed.
enum TActionHandler : int {
    ahProxy = 0,        // forwarded to the active trace window, which also enables it
    ahProxyNoUpdate,    // forwarded; stays enabled
    ahFileOpen,         // 101
    ahFilePrintSetup,   // 106
    ahFileExit,         // 109
    ahZoomXSelect,      // horizontal zoom step, tag = percent
    ahZoomYSelect,      // vertical zoom step
    ahMeasStart,        // 200 averaged, 201 fast
    ahMeasStop,         // 202
    ahMeasSetup,        // 203
    ahMeasProxy,        // 210, 211, 1015: start or stop by the state
    ahMeasQuickStop,    // 212
    ahCmpRefListUpDown, // 510 up, 511 down
    ahSetupPort,        // 701
    ahSetupColors,      // 702
    ahSetupPreferences, // 703
    ahWindow,           // 801 cascade, 802 tile, 803 arrange icons, 804 window list
    ahHelp,             // 901
    ahNone,             // 902: no handler (the action is disabled)
    ahHelpAbout,        // 903
    ahBatch,            // 1100 preview, 1101 print, 1106 list dialog, 1107 add all, 1108 RTF
    ahBatchAddMode,     // 1103..1105
};

// How an action is enabled and checked.
enum TActionUpdate : int {
    auNone = 0,     // stays as it is
    auProxy,        // the active trace window decides; disabled without one
    auZoomXSelect,  // checked when its tag is the preference ZoomHorzValue
    auZoomYSelect,  // ZoomVertValue
    auMeasStart,    // 200: connected and not measuring averaged; 201: connected, not measuring
    auMeasStop,     // measuring
    auMeasProxy,    // both of the above, then the proxies take the look of a command
    auBatch,        // 1100, 1101, 1108 with batch entries; 1107 with a trace window
    auBatchAddMode, // checked when its tag is the preference Add2BatchMode
    auDisabled,     // no handler: disabled
    auAvailable,    // enabled while what the command works with exists (MainCommandAvailable)
};

// The main window's pictures (its image list), drawn by MainImages.
enum TMainImage : int {
    imNone = -1,
    imOpen = 0,
    imClose,
    imSave,
    imSaveAs,
    imPrintSetup,
    imPreview,
    imPrint,
    imExit,
    imRun,
    imFast,
    imStop,
    imSetup,
    imModeP,
    imModeD,
    imModeS,
    imModeR,
    imRefrIndex,
    imInfo,
    imInsert,
    imDelMarks,
    imTable,
    imAuto,
    imThresholds,
    imBackscatter,
    imORL,
    imFilter,
    imDeadZone,
    imCopy,
    imPaste,
    imDelete,
    imTemplateCopy,
    imTemplateApply,
    imTemplateClear,
    imShift,
    imQuickPaste,
    imClipboard,
    imZoomXIn,
    imZoomXOut,
    imZoomXOff,
    imZoomYIn,
    imZoomYOut,
    imZoomYOff,
    imZoomOff,
    imPort,
    imColors,
    imPreferences,
    imCascade,
    imTile,
    imArrange,
    imWindowList,
    imHelp,
    imAbout,
    imMonitor,
    imAddBatch,
    imMeasuring, // the measurement activity picture of the status bar
    imProgram,   // the program's own picture (window icon)
    kMainImageCount
};

enum TActionFlag : int {
    afCheckable = 1,  // can show a check mark
    afHiddenItem = 2, // its menu item or tool button is hidden
};

struct TMainActionDef {
    const char* Name;
    int Tag;
    TActionCategory Category;
    TActionHandler Handler;
    TActionUpdate Update;
    const char* Shortcut;  // portable key sequence text ("Ctrl+O", "Return"); "" none
    int CaptionId;         // language text of the caption; 0: the caption is not localised
    int HintId;            // language text of the hint; 0 none
    const char* FixedHint; // English hint that no language replaces; null none
    const char* Caption;   // caption until the language is applied (UTF-8)
    TMainImage Image;
    int Flags;
};

extern const TMainActionDef kMainActions[];
extern const int kMainActionCount;
// The action of that name, or null.
const TMainActionDef* FindMainAction(const std::string& name);

// A control of the main window (menu, label) with the language text of its caption.
struct TMainControlText {
    const char* Name;
    int CaptionId;
    const char* Caption; // until the language is applied
};
extern const TMainControlText kMainControlTexts[];
extern const int kMainControlTextCount;

// An item of a menu or a tool bar: an action by name, a submenu by name, or a separator (null).
struct TMenuItemDef {
    const char* Action;  // action name, or null
    const char* Submenu; // submenu name (a menu of kMainMenus), or null; both null: separator
};
struct TMenuDef {
    const char* Name; // mnFile ...; its caption from kMainControlTexts
    std::vector<TMenuItemDef> Items;
    bool Hidden;   // hidden from start (mnBatchProcess)
    bool FullOnly; // shown only together with the full tool bar
};
// The menu bar in order, then the submenus and popup menus (not on the bar).
extern const std::vector<TMenuDef> kMainMenus;
extern const std::vector<std::string> kMenuBarOrder;
const TMenuDef* FindMainMenu(const std::string& name);

struct TToolButtonDef {
    const char* Name;   // the button's name (ToolButton11 ...); may be null
    const char* Action; // null: separator
};
// ToolBarSmall: shown while no trace window is open; ToolBar: the full one.
extern const std::vector<TToolButtonDef> kToolBarSmall;
extern const std::vector<TToolButtonDef> kToolBarFull;

// ---- enabling rules ------------------------------------------------------------------------------

// What the rules look at.
struct TMainActionContext {
    int ChildCount = 0; // trace windows
    bool Connected = false;
    bool Measuring = false;
    bool FastRun = false;    // the running measurement is fast (repeated)
    int ZoomHorzValue = 200; // preferences
    int ZoomVertValue = 200;
    int Add2BatchMode = 1104;
    int BatchCount = 0; // entries of the batch list
    // What the commands of the auAvailable rule work with. A command whose dialog, device or
    // file is not there is disabled with its normal caption rather than doing nothing.
    bool HelpFile = false; // a help file is named (language text 5)
};

struct TActionState {
    bool Enabled = true;
    bool Checked = false;
};

// The enabled and checked state that the main window gives an action by its update rule; the
// state passed in is what the action shows now (kept where the rule leaves it). Returns false
// for a proxy while a trace window exists: that window decides (TfrmChild::UpdateActionState).
bool MainActionUpdate(const TMainActionDef& action, const TMainActionContext& context, TActionState& state);

// Whether the command of the handler has what it works with (the auAvailable rule); true for
// handlers that need nothing of the context.
bool MainCommandAvailable(TActionHandler handler, const TMainActionContext& context);

// The look of the two tool bar proxies of the measurement commands.
struct TMeasProxyLook {
    int Proxy1Source;      // tag of the command proxy 1 copies (200 or 202)
    int Proxy2Source;      // tag of the command proxy 2 copies (201 or 202)
    int EnterHolder;       // the command that has the Enter key (200 or 201); 0: unchanged
    const char* StartHint; // hint of actStart: "Stop" while measuring, else "Start"
};
TMeasProxyLook MeasProxyLook(bool measuring, bool fastRun);

// What a measurement proxy does when executed.
enum TMeasProxyCommand : int { mpStop = 0, mpStartAveraged, mpStartFast };
// By the proxy's tag: 1015 stops a run, else starts a series (fast when flFast, else averaged;
// *resetSeries := true); 201 stops a run or starts fast; 202, or any tag during an averaged run,
// stops; anything else starts averaged.
TMeasProxyCommand MeasProxyCommand(int tag, bool measuring, bool fastRun, bool flFast, bool* resetSeries);
