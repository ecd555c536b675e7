/*
 * Holds the fixed tables behind the main window's commands, with name lookups and the rules that
 * enable them. The tables are the action rows, the default texts of named controls, the menu
 * layouts with the menu bar's order, and the two tool bar layouts. Menus and tool bars name
 * actions and submenus as strings, so each such string has to match a row of kMainActions or an
 * entry of kMainMenus. MainActionUpdate turns a TMainActionContext into the enabled and checked
 * state of one action. MeasProxyLook and MeasProxyCommand decide what the measurement proxy
 * buttons mirror and which measurement command a press runs.
 */
#include "app/MainActions.h"

namespace {

// Short aliases for the flag bits, so that each row of the action table fits on one line; rows
// combine them by value (0 is no flag).
constexpr int C = afCheckable;
// Rows flagged H (the metafile save, the base trace, add to batch, monitoring setup) still get an
// action and a tag, so their shortcuts and tag-based dispatch remain. Only their menu items and
// tool buttons are dropped by the list builder. Several tags are shared on purpose: each acTavoSet
// row copies a menu command's tag (105, 203, 401 to 414, 501 to 505, 601 to 611), so both copies
// run the same command. The zoom value rows reuse 110 to 1000 for both axes, and 200 also belongs
// to actMeasAverStart, so only the name tells such rows apart.
constexpr int H = afHiddenItem;

} // namespace

// clang-format off
const TMainActionDef kMainActions[] = {
    // name, tag, category, handler, update, shortcut, caption id, hint id, fixed hint, caption, picture, flags
    {"actFileOpen",       101, acFile, ahFileOpen,       auNone,  "Ctrl+O", 4101, 5101, nullptr, "&Open...", imOpen, 0},
    {"actFileClose",      102, acFile, ahProxy,          auProxy, "",       4102, 5102, nullptr, "&Close", imClose, 0},
    {"actFileSave",       103, acFile, ahProxy,          auProxy, "Ctrl+S", 4103, 5103, nullptr, "&Save", imSave, 0},
    {"actFileSaveEmf",    104, acFile, ahProxy,          auProxy, "",       4104, 5104, nullptr, "Save as a &metafile", imNone, H},
    {"actFileSaveAs",     105, acFile, ahProxy,          auProxy, "",       4105, 5105, nullptr, "Save &As...", imSaveAs, 0},
    {"actSaveAs",         105, acTavoSet, ahProxy,       auProxy, "",       0,    5105, nullptr, "Save As", imSaveAs, 0},
    {"actFilePrintSetup", 106, acFile, ahFilePrintSetup, auNone,  "",       4108, 5108, nullptr, "Print Set&up...", imPrintSetup, 0},
    {"actFilePreview",    107, acFile, ahProxy,          auProxy, "",       4107, 5107, nullptr, "Print Pre&view", imPreview, 0},
    {"actFilePrint",      108, acFile, ahProxy,          auProxy, "",       4106, 5106, nullptr, "&Print", imPrint, 0},
    {"actFileExit",       109, acFile, ahFileExit,       auNone,  "",       4109, 5109, nullptr, "E&xit", imExit, 0},

    {"actZoomXSelect1",  110, acZoom, ahZoomXSelect, auZoomXSelect, "", 4621, 5621, nullptr, "1.1 times", imNone, C},
    {"actZoomXSelect2",  130, acZoom, ahZoomXSelect, auZoomXSelect, "", 4622, 5622, nullptr, "1.3 times", imNone, C},
    {"actZoomXSelect3",  200, acZoom, ahZoomXSelect, auZoomXSelect, "", 4623, 5623, nullptr, "2 times", imNone, C},
    {"actZoomXSelect4",  500, acZoom, ahZoomXSelect, auZoomXSelect, "", 4624, 5624, nullptr, "5 times", imNone, C},
    {"actZoomXSelect5", 1000, acZoom, ahZoomXSelect, auZoomXSelect, "", 4625, 5625, nullptr, "10 times", imNone, C},
    {"actZoomYSelect1",  110, acZoom, ahZoomYSelect, auZoomYSelect, "", 4631, 5631, nullptr, "1.1 times", imNone, C},
    {"actZoomYSelect2",  130, acZoom, ahZoomYSelect, auZoomYSelect, "", 4632, 5632, nullptr, "1.3 times", imNone, C},
    {"actZoomYSelect3",  200, acZoom, ahZoomYSelect, auZoomYSelect, "", 4633, 5633, nullptr, "2 times", imNone, C},
    {"actZoomYSelect4",  500, acZoom, ahZoomYSelect, auZoomYSelect, "", 4634, 5634, nullptr, "5 times", imNone, C},
    {"actZoomYSelect5", 1000, acZoom, ahZoomYSelect, auZoomYSelect, "", 4635, 5635, nullptr, "10 times", imNone, C},

    {"actMeasAverStart", 200, acMeas, ahMeasStart,     auMeasStart, "",           4201, 5201, nullptr, "&Run", imRun, 0},
    {"actMeasFastStart", 201, acMeas, ahMeasStart,     auMeasStart, "Return",     4202, 5202, nullptr, "&Fast (realtime) measuring", imFast, 0},
    {"actMeasStop",      202, acMeas, ahMeasStop,      auMeasStop,  "Esc",        4203, 5203, nullptr, "&Stop", imStop, 0},
    {"actMeasSetup",     203, acMeas, ahMeasSetup,     auNone,      "",           4204, 5204, nullptr, "&Parameters...", imSetup, 0},
    {"actSetup",         203, acTavoSet, ahMeasSetup,  auNone,      "",           0,    5204, nullptr, "Setup", imSetup, 0},
    {"actMeasProxy1",    210, acMeas, ahMeasProxy,     auMeasProxy, "",           0,    0,    nullptr, "&Run", imRun, 0},
    {"actMeasProxy2",    211, acMeas, ahMeasProxy,     auMeasProxy, "",           0,    0,    nullptr, "&Fast (realtime) measuring", imFast, 0},
    {"actMeasQuickStop", 212, acMeas, ahMeasQuickStop, auNone,      "Ctrl+Alt+T", 0,    0,    nullptr, "Quick stop", imStop, 0},

    {"actModePI",      401, acTavoSet, ahProxy, auProxy, "",           0,    5401, nullptr, "2PT", imModeP, C},
    {"actModeP",       401, acMode, ahProxy, auProxy, "P",             4401, 5401, nullptr, "2&PT attenuation", imModeP, C},
    {"actModeD",       402, acMode, ahProxy, auProxy, "D",             4402, 5402, nullptr, "LSA a&ttenuation", imModeD, C},
    {"actModeDI",      402, acTavoSet, ahProxy, auProxy, "",           0,    5402, nullptr, "LSA", imModeD, C},
    {"actModeS",       403, acMode, ahProxy, auProxy, "S",             4403, 5403, nullptr, "&Splice Loss", imModeS, C},
    {"actModeSI",      403, acTavoSet, ahProxy, auProxy, "",           0,    5403, nullptr, "Splice", imModeS, C},
    {"actModeR",       404, acMode, ahProxy, auProxy, "R",             4404, 5404, nullptr, "&Reflectance", imModeR, C},
    {"actModeRI1",     404, acTavoSet, ahProxy, auProxy, "",           0,    5404, nullptr, "Reflectance", imModeR, C},
    {"actModeRI",      405, acMode, ahProxy, auProxy, "N",             4405, 5405, nullptr, "Refractive I&ndex...", imRefrIndex, 0},
    {"actModeRII",     405, acTavoSet, ahProxy, auProxy, "",           0,    5405, nullptr, "Index", imRefrIndex, 0},
    {"actModeInfo",    406, acMode, ahProxy, auProxy, "I",             4406, 5406, nullptr, "Trace &Info...", imInfo, 0},
    {"actModeInfoI",   406, acTavoSet, ahProxy, auProxy, "",           0,    5406, nullptr, "Info", imInfo, 0},
    {"actModeFix",     407, acMode, ahProxy, auProxy, "Ctrl+Return",   4407, 5407, nullptr, "Insert Mar&k", imInsert, 0},
    {"actModeFixI",    407, acTavoSet, ahProxy, auProxy, "",           0,    5407, nullptr, "Insert", imInsert, 0},
    {"actModeDel",     408, acMode, ahProxy, auProxy, "Alt+Del",       4408, 5408, nullptr, "&Delete Marks", imDelMarks, 0},
    {"actModeDelI",    408, acTavoSet, ahProxy, auProxy, "",           0,    5408, nullptr, "Delete", imDelMarks, 0},
    {"actModeAuto",    409, acMode, ahProxy, auProxy, "A",             4410, 5410, nullptr, "&Analysis", imAuto, 0},
    {"actModeAutoI",   409, acTavoSet, ahProxy, auProxy, "",           0,    5410, nullptr, "Analysis", imAuto, 0},
    {"actModeTable",   410, acMode, ahProxy, auProxy, "T",             4409, 5409, nullptr, "Event ta&ble...", imTable, C},
    {"actModeTableI",  410, acTavoSet, ahProxy, auProxy, "",           0,    5409, nullptr, "Table", imTable, C},
    {"actModeTH",      411, acMode, ahProxy, auProxy, "",              4411, 5411, nullptr, "T&hresholds...", imThresholds, 0},
    {"actModeBC",      412, acMode, ahProxy, auProxy, "B",             4412, 5412, nullptr, "&Backscatter Coefficient...", imBackscatter, 0},
    {"actModeORL",     413, acMode, ahProxy, auProxy, "O",             4413, 5413, nullptr, "&ORL", imORL, C},
    {"actModeORLI",    413, acTavoSet, ahProxy, auProxy, "",           0,    5413, nullptr, "ORL", imORL, C},
    {"actModeFilter",  414, acMode, ahProxy, auProxy, "F",             4414, 5414, nullptr, "&Filter", imFilter, C},
    {"actModeFilterI", 414, acTavoSet, ahProxy, auProxy, "",           0,    5414, nullptr, "Filter", imFilter, C},
    {"actModeAVR",     420, acFeatures, ahProxyNoUpdate, auNone, "Ctrl+Alt+Q", 0, 0,   nullptr, "Averaging statistics", imNone, 0},
    {"actModeDZ",      421, acMode, ahProxy, auProxy, "Ctrl+Alt+Z",    4415, 5415, nullptr, "Dead &zone", imDeadZone, 0},
    {"actModeZL",      422, acFeatures, ahProxy, auProxy, "Ctrl+Alt+L", 0,   0,    nullptr, "Linear overview", imNone, 0},
    {"actModeER",      423, acFeatures, ahProxy, auProxy, "Ctrl+Alt+E", 0,   0,    nullptr, "Transmit faults", imNone, 0},
    {"actMaxDb",       424, acFeatures, ahProxy, auProxy, "Ctrl+Alt+S", 0,   0,    nullptr, "Full level range", imNone, 0},
    {"actCorrectZOff", 425, acFeatures, ahProxy, auProxy, "Ctrl+Alt+O", 0,   0,    nullptr, "Zero level correction", imNone, 0},
    {"actModeBaseRef", 426, acMode, ahProxy, auProxy, "",              4416, 5416, nullptr, "Base tra&ce...", imNone, H},

    {"actCmpRefCopy",         501, acCmp, ahProxy, auProxy, "Ctrl+Ins",   4501, 5501, nullptr, "&Copy trace", imCopy, 0},
    {"actCmpRefCopyI",        501, acTavoSet, ahProxy, auProxy, "",       0,    5501, nullptr, "Copy", imCopy, 0},
    {"actCmpRefPaste",        502, acCmp, ahProxy, auProxy, "Shift+Ins",  4502, 5502, nullptr, "&Paste trace", imPaste, 0},
    {"actCmpRefPasteI",       502, acTavoSet, ahProxy, auProxy, "",       0,    5502, nullptr, "Paste", imPaste, 0},
    {"actCmpRefDelete",       503, acCmp, ahProxy, auProxy, "Ctrl+Del",   4503, 5503, nullptr, "&Delete trace", imDelete, 0},
    {"actCmpRefDeleteI",      503, acTavoSet, ahProxy, auProxy, "",       0,    5503, nullptr, "Delete", imDelete, 0},
    {"actCmpTemplateCopy",    504, acCmp, ahProxy, auProxy, "",           4504, 5504, nullptr, "&Create Template", imTemplateCopy, 0},
    {"actCmpTemplateCopyI",   504, acTavoSet, ahProxy, auProxy, "",       0,    5504, nullptr, "Template", imTemplateCopy, 0},
    {"actCmpTemplateApply",   505, acCmp, ahProxy, auProxy, "Ctrl+T",     4505, 5505, nullptr, "Apply &Template", imTemplateApply, 0},
    {"actCmpTemplateApplyI",  505, acTavoSet, ahProxy, auProxy, "",       0,    5505, nullptr, "Apply", imTemplateApply, 0},
    {"actCmpTemplateClear",   506, acCmp, ahProxy, auProxy, "",           4506, 5506, nullptr, "&Delete Template", imTemplateClear, 0},
    {"actCmpRefShift",        507, acCmp, ahProxy, auProxy, "",           4507, 5507, nullptr, "&Shift Trace...", imShift, 0},
    {"actCmpRefSelect",       508, acCmp, ahProxyNoUpdate, auNone, "Ctrl+Space", 0, 0, nullptr, "Select trace", imNone, 0},
    {"actCmpClipboardCopy",   509, acCmp, ahProxyNoUpdate, auNone, "",    4508, 5508, nullptr, "Copy &Image", imClipboard, 0},
    {"actCmpRefListUp",       510, acCmp, ahCmpRefListUpDown, auNone, "Ctrl+PgUp",   0, 0, nullptr, "Previous trace", imNone, 0},
    {"actCmpRefListDown",     511, acCmp, ahCmpRefListUpDown, auNone, "Ctrl+PgDown", 0, 0, nullptr, "Next trace", imNone, 0},
    {"actCmpWndPaste",        512, acCmp, ahProxy, auProxy, "Z",          4509, 5509, nullptr, "&Quick Paste...", imQuickPaste, 0},

    {"actZoomXInLarge",   601, acZoom, ahProxy, auProxy, "H",             4601, 5601, nullptr, "&Horizontal Zoom In", imZoomXIn, 0},
    {"actZoomXInLargeI",  601, acTavoSet, ahProxy, auProxy, "",           0,    5601, nullptr, "Zoom in", imZoomXIn, 0},
    {"actZoomXOutLarge",  604, acZoom, ahProxy, auProxy, "Ctrl+H",        4604, 5604, nullptr, "Horizontal Zoom Out", imZoomXOut, 0},
    {"actZoomXOutLargeI", 604, acTavoSet, ahProxy, auProxy, "",           0,    5604, nullptr, "Zoom out", imZoomXOut, 0},
    {"actZoomXOff",       605, acZoom, ahProxy, auProxy, "Alt+H",         4605, 5605, nullptr, "Restore Horizontal Scale", imZoomXOff, 0},
    {"actZoomYInLarge",   606, acZoom, ahProxy, auProxy, "V",             4606, 5606, nullptr, "&Vertical Zoom In", imZoomYIn, 0},
    {"actZoomYInLargeI",  606, acTavoSet, ahProxy, auProxy, "",           0,    5606, nullptr, "Zoom in", imZoomYIn, 0},
    {"actZoomYOutLarge",  609, acZoom, ahProxy, auProxy, "Ctrl+V",        4609, 5609, nullptr, "Vertical Zoom Out", imZoomYOut, 0},
    {"actZoomYOutLargeI", 609, acTavoSet, ahProxy, auProxy, "",           0,    5609, nullptr, "Zoom out", imZoomYOut, 0},
    {"actZoomYOff",       610, acZoom, ahProxy, auProxy, "Alt+V",         4610, 5610, nullptr, "Restore Vertical Scale", imZoomYOff, 0},
    {"actZoomOff",        611, acZoom, ahProxy, auProxy, "Alt+Backspace", 4611, 5611, nullptr, "&Restore Scales", imZoomOff, 0},
    {"actZoomOffI",       611, acTavoSet, ahProxy, auProxy, "",           0,    5611, nullptr, "Restore", imZoomOff, 0},

    {"actSetupPort",        701, acSetup, ahSetupPort,        auNone, "Ctrl+Alt+P", 4702, 5702, nullptr, "&Port...", imPort, 0},
    {"actSetupColors",      702, acSetup, ahSetupColors,      auNone, "",           4701, 5701, nullptr, "&Colors...", imColors, 0},
    {"actSetupPreferences", 703, acSetup, ahSetupPreferences, auNone, "",           4703, 5703, nullptr, "P&references...", imPreferences, 0},

    {"actWindowCascade", 801, acWindow, ahWindow, auNone, "",  4801, 5801, nullptr, "&Cascade", imCascade, 0},
    {"actWindowTile",    802, acWindow, ahWindow, auNone, "",  4802, 5802, nullptr, "&Tile", imTile, 0},
    {"actWindowArrange", 803, acWindow, ahWindow, auNone, "",  4803, 5803, nullptr, "&Arrange Icons", imArrange, 0},
    {"actWindowList",    804, acWindow, ahWindow, auNone, "W", 4804, 5804, nullptr, "Windows &list...", imWindowList, 0},

    {"actHelpHelp",     901, acHelp, ahHelp,      auAvailable, "F1", 4901, 5901, nullptr, "&Help", imHelp, 0},
    {"actHelpContents", 902, acHelp, ahNone,      auDisabled, "",   4902, 5902, nullptr, "&Contents", imNone, 0},
    {"actHelpAbout",    903, acHelp, ahHelpAbout, auNone,      "",   4903, 5903, nullptr, "&About...", imAbout, 0},

    {"actZoom",          1005, acTavoSet, ahProxy, auProxy, "",           0, 0, "Zoom", "Zoom", imNone, 0},
    {"actCompare",       1010, acTavoSet, ahProxy, auProxy, "",           0, 0, "Compare", "Compare", imNone, 0},
    {"actStart",         1015, acTavoSet, ahMeasProxy, auMeasProxy, "",   0, 0, "Start", "Start", imRun, 0},
    {"actMode",          1020, acTavoSet, ahProxy, auProxy, "",           0, 0, "Mode", "Mode", imNone, 0},
    {"actTouchScr",      1025, acTavoSet, ahProxy, auProxy, "Ctrl+Alt+W", 0, 0, nullptr, "Touch screen", imNone, 0},
    {"actMarker",        1026, acTavoSet, ahProxy, auProxy, "",           0, 0, "Markers control", "Markers", imNone, 0},
    {"actActiveMark0",   1027, acTavoSet, ahProxy, auProxy, "",           0, 0, "Select active marker", "0", imNone, 0},
    {"actActiveMark1",   1028, acTavoSet, ahProxy, auProxy, "",           0, 0, "Select active marker", "1", imNone, 0},
    {"actActiveMark2",   1029, acTavoSet, ahProxy, auProxy, "",           0, 0, "Select active marker", "2", imNone, 0},
    {"actActiveMark3",   1030, acTavoSet, ahProxy, auProxy, "",           0, 0, "Select active marker", "3", imNone, 0},
    {"actActiveMark4",   1031, acTavoSet, ahProxy, auProxy, "",           0, 0, "Select active marker", "4", imNone, 0},
    {"actRightMark",     1032, acTavoSet, ahProxy, auProxy, "",           0, 0, nullptr, "Right marker", imNone, 0},
    {"actLeftMark",      1033, acTavoSet, ahProxy, auProxy, "",           0, 0, nullptr, "Left marker", imNone, 0},
    {"actActiveAllMark", 1034, acTavoSet, ahProxy, auProxy, "",           0, 0, "Select all markers", "All", imNone, 0},
    {"actLeftMarkU",     1035, acTavoSet, ahProxy, auProxy, "",           0, 0, "Move active marker left", "<", imNone, 0},
    {"actRightMarkU",    1036, acTavoSet, ahProxy, auProxy, "",           0, 0, "Move acitve marker right", ">", imNone, 0},

    {"actBatchPreview",   1100, acBatchProcess, ahBatch, auBatch, "", 4107, 5107, nullptr, "Print Pre&view", imPreview, 0},
    {"actBatchPrint",     1101, acBatchProcess, ahBatch, auBatch, "", 4106, 5106, nullptr, "&Print", imPrint, 0},
    {"actBatchAdd",       1102, acBatchProcess, ahProxy, auProxy, "", 32002, 6000, nullptr, "&Add to Batch", imAddBatch, H},
    {"actBatchAddMode1",  1103, acBatchProcess, ahBatchAddMode, auBatchAddMode, "", 0, 0, nullptr,
     "\u0410\u0432\u0442\u043e\u043c\u0430\u0442\u0438\u0447\u0435\u0441\u043a\u043e\u0435 "
     "\u0437\u0430\u043d\u0435\u0441\u0435\u043d\u0438\u0435", imNone, C},
    {"actBatchAddMode2",  1104, acBatchProcess, ahBatchAddMode, auBatchAddMode, "", 0, 0, nullptr,
     "\u041f\u043e \u043a\u043d\u043e\u043f\u043a\u0435", imNone, C},
    {"actBatchAddMode3",  1105, acBatchProcess, ahBatchAddMode, auBatchAddMode, "", 0, 0, nullptr,
     "\u041f\u043e \u043a\u043d\u043e\u043f\u043a\u0435. \u0420\u0430\u0448\u0438\u0440\u0435\u043d\u043d\u043e.",
     imNone, C},
    {"actBatchFormShow",  1106, acBatchProcess, ahBatch, auBatchAddMode, "", 32003, 6001, nullptr, "&Batch list...", imNone, 0},
    {"actBatchAddAll",    1107, acBatchProcess, ahBatch, auBatch, "", 32004, 6002, nullptr, "A&dd to Batch all", imNone, 0},
    {"actBatchSaveRTF",   1108, acBatchProcess, ahBatch, auBatch, "", 32005, 6003, nullptr, "Save report to RTF...", imNone, 0},

    {"actMntSetup",   2000, acFeatures, ahProxy, auProxy, "", 0, 0, nullptr, "Monitoring setup", imMonitor, H},
    {"ChassisUpdate", 2001, acFeatures, ahProxy, auProxy, "", 0, 0, nullptr, "Chassis update", imNone, 0},
};
// clang-format on

const int kMainActionCount = int(sizeof kMainActions / sizeof kMainActions[0]);

// Linear search over the whole table by exact name. It returns the first matching row, or null
// when no row has that name, so callers that dereference the result rely on the name being in the
// table.
const TMainActionDef* FindMainAction(const std::string& name) {
    for (const TMainActionDef& a : kMainActions)
        if (name == a.Name) return &a;
    return nullptr;
}

// Default texts for controls that are not actions, each with the control's object name, its
// language table id and its English fallback. The '&' in a menu title marks its preferred mnemonic
// letter, which may later be moved to another letter of the title.
const TMainControlText kMainControlTexts[] = {
    {"lblRefListCaption", 2510, "Traces"},
    {"lblBuffer", 2511, "Buffer:"},
    {"lblTemplate", 2512, "Template:"},
    {"mnFile", 4100, "&File"},
    {"mnMeas", 4200, "&Measurement"},
    {"mnMode", 4400, "&Mode"},
    {"mnCmp", 4500, "&Compare"},
    {"mnZoom", 4600, "&Zoom"},
    {"mnZoomXSelect", 4620, "Select Horizontal Zoom Value"},
    {"mnZoomYSelect", 4630, "Select Vertical Zoom Value"},
    {"mnSetup", 4700, "&Setup"},
    {"mnUtil", 4300, "&Utilites"},
    {"mnWindow", 4800, "&Window"},
    {"mnHelp", 4900, "&Help"},
    {"mnBatchProcess", 32000, "&Batch"},
    {"mnBatchAddMode", 32001, "&Mode of add to Batch"},
};
// Derived from the array's size, so adding or removing an entry keeps the count right without
// editing it.
const int kMainControlTextCount = int(sizeof kMainControlTexts / sizeof kMainControlTexts[0]);

namespace {

// Builds a menu item that stands for the action row of that name.
TMenuItemDef A(const char* action) { return {action, nullptr}; }
// Builds a menu item that opens the menu of that name, which must itself be an entry of
// kMainMenus.
TMenuItemDef M(const char* submenu) { return {nullptr, submenu}; }
// Both pointers null marks a separator, so every item has at most one of the two set.
const TMenuItemDef Sep{nullptr, nullptr};

} // namespace

// Each menu has a name, its items in display order and two flags, which are true only for
// mnBatchProcess (first) and for mnMode, mnCmp, mnZoom and mnWindow (second). Items of hidden
// rows, such as actFileSaveEmf, actModeBaseRef and actBatchAdd, are listed here but left out when
// the menus are built. mnUtil has no items. The pmn popups list the same zoom value actions as the
// mn submenus, so a value checked in one shows as checked in the other.
const std::vector<TMenuDef> kMainMenus = {
    {"mnFile",
     {A("actFileOpen"), A("actFileClose"), A("actFileSave"), A("actFileSaveEmf"), A("actFileSaveAs"), Sep,
      A("actFilePrintSetup"), A("actFilePreview"), A("actFilePrint"), Sep, A("actFileExit")},
     false,
     false},
    {"mnMeas", {A("actMeasAverStart"), A("actMeasFastStart"), A("actMeasStop"), Sep, A("actMeasSetup")}, false, false},
    {"mnMode",
     {A("actModeP"), A("actModeD"), A("actModeS"), A("actModeR"), A("actModeORL"), A("actModeDZ"), Sep, A("actModeRI"),
      A("actModeBC"), A("actModeInfo"), Sep, A("actModeFix"), A("actModeDel"), A("actModeTable"), A("actModeAuto"),
      A("actModeTH"), A("actModeFilter"), A("actModeBaseRef")},
     false,
     true},
    {"mnCmp",
     {A("actCmpRefCopy"), A("actCmpRefPaste"), A("actCmpRefDelete"), A("actCmpRefShift"), A("actCmpWndPaste"), Sep,
      A("actCmpTemplateCopy"), A("actCmpTemplateApply"), A("actCmpTemplateClear"), Sep, A("actCmpClipboardCopy")},
     false,
     true},
    {"mnZoom",
     {A("actZoomXInLarge"), A("actZoomXOutLarge"), A("actZoomXOff"), Sep, A("actZoomYInLarge"), A("actZoomYOutLarge"),
      A("actZoomYOff"), Sep, A("actZoomOff"), Sep, M("mnZoomXSelect"), M("mnZoomYSelect")},
     false,
     true},
    {"mnSetup", {A("actSetupPort"), A("actSetupPreferences"), A("actSetupColors")}, false, false},
    {"mnUtil", {}, false, false},
    {"mnBatchProcess",
     {A("actBatchAdd"), A("actBatchAddAll"), M("mnBatchAddMode"), Sep, A("actBatchFormShow"), Sep, A("actBatchPreview"),
      A("actBatchPrint"), A("actBatchSaveRTF")},
     true,
     false},
    {"mnWindow", {A("actWindowCascade"), A("actWindowTile"), A("actWindowArrange"), A("actWindowList")}, false, true},
    {"mnHelp", {A("actHelpHelp"), A("actHelpContents"), Sep, A("actHelpAbout")}, false, false},
    // Submenus and popup menus.
    {"mnZoomXSelect",
     {A("actZoomXSelect1"), A("actZoomXSelect2"), A("actZoomXSelect3"), A("actZoomXSelect4"), A("actZoomXSelect5")},
     false,
     false},
    {"mnZoomYSelect",
     {A("actZoomYSelect1"), A("actZoomYSelect2"), A("actZoomYSelect3"), A("actZoomYSelect4"), A("actZoomYSelect5")},
     false,
     false},
    {"mnBatchAddMode", {A("actBatchAddMode1"), A("actBatchAddMode2"), A("actBatchAddMode3")}, false, false},
    {"pmnZoomXSelect",
     {A("actZoomXSelect1"), A("actZoomXSelect2"), A("actZoomXSelect3"), A("actZoomXSelect4"), A("actZoomXSelect5")},
     false,
     false},
    {"pmnZoomYSelect",
     {A("actZoomYSelect1"), A("actZoomYSelect2"), A("actZoomYSelect3"), A("actZoomYSelect4"), A("actZoomYSelect5")},
     false,
     false},
};

// The ten top-level menus in the order they appear on the menu bar. Submenus and popups are left
// out, as they are reached only through M items or by name.
const std::vector<std::string> kMenuBarOrder = {"mnFile",  "mnMeas", "mnMode",         "mnCmp",    "mnZoom",
                                                "mnSetup", "mnUtil", "mnBatchProcess", "mnWindow", "mnHelp"};

// Linear search by exact name over kMainMenus; null when no menu has that name.
const TMenuDef* FindMainMenu(const std::string& name) {
    for (const TMenuDef& m : kMainMenus)
        if (name == m.Name) return &m;
    return nullptr;
}

// Each entry names a tool button and the action it shows. The two proxy buttons stand in for the
// measurement start and stop commands.
const std::vector<TToolButtonDef> kToolBarSmall = {
    {"tbtnOpenS", "actFileOpen"},
    {"tbtnMeasProxy1S", "actMeasProxy1"},
    {"tbtnMeasProxy2S", "actMeasProxy2"},
    {"tbtnSetupS", "actMeasSetup"},
};

// An entry with both names null is a separator between groups of buttons. The last two buttons use
// actions flagged H, so these buttons are dropped when the bar is built.
const std::vector<TToolButtonDef> kToolBarFull = {
    {"tbtnOpen", "actFileOpen"},
    {"tbtnSave", "actFileSave"},
    {"tbtnPrint", "actFilePrint"},
    {nullptr, nullptr},
    {"tbtnMeasProxy1", "actMeasProxy1"},
    {"tbtnMeasProxy2", "actMeasProxy2"},
    {"tbtnSetup", "actMeasSetup"},
    {nullptr, nullptr},
    {"ToolButton11", "actModeP"},
    {"ToolButton12", "actModeD"},
    {"ToolButton13", "actModeS"},
    {"ToolButton14", "actModeR"},
    {nullptr, nullptr},
    {"tbtnRI", "actModeRI"},
    {"tbtnInfo", "actModeInfo"},
    {nullptr, nullptr},
    {"tbtnFix", "actModeFix"},
    {"tbtnDel", "actModeDel"},
    {"tbtnTable", "actModeTable"},
    {"tbtnAuto", "actModeAuto"},
    {"tbtnFilter", "actModeFilter"},
    {nullptr, nullptr},
    {"tbtnRefCopy", "actCmpRefCopy"},
    {"tbtnRefPaste", "actCmpRefPaste"},
    {"tbtnRefDelete", "actCmpRefDelete"},
    {nullptr, nullptr},
    {"tbtnTemplateCopy", "actCmpTemplateCopy"},
    {"tbtnTemplateApply", "actCmpTemplateApply"},
    {nullptr, nullptr},
    {"tbtnZoomXIn", "actZoomXInLarge"},
    {"tbtnZoomXOut", "actZoomXOutLarge"},
    {"tbtnZoomYIn", "actZoomYInLarge"},
    {"tbtnZoomYOut", "actZoomYOutLarge"},
    {"tbtnZoomOff", "actZoomOff"},
    {nullptr, nullptr},
    {"tbtnMnt", "actMntSetup"},
    {"tbtnAdd2Batch", "actBatchAdd"},
};

// ---- enabling rules ------------------------------------------------------------------------------

bool MainActionUpdate(const TMainActionDef& action, const TMainActionContext& c, TActionState& state) {
    // The return value tells whether the state was settled here. true means state holds the
    // answer; the only false case is a proxied command while child windows exist. Fields this rule
    // doesn't touch keep whatever the caller put in state.
    switch (action.Update) {
    case auNone: return true;
    // Commands that work on a trace window are left to be settled elsewhere while any child window
    // is open (ChildCount > 0). With none open they are disabled, since there is nothing for them
    // to act on.
    case auProxy:
        if (c.ChildCount > 0) return false;
        state.Enabled = false;
        return true;
    // A zoom value row's tag is its factor times 100 (110 is "1.1 times", 1000 is "10 times"), so
    // the row whose tag equals the current horizontal zoom is the checked one.
    case auZoomXSelect: state.Checked = action.Tag == c.ZoomHorzValue; return true;
    case auZoomYSelect: state.Checked = action.Tag == c.ZoomVertValue; return true;
    case auMeasStart:
        // Fast start (201) needs a connection and no run at all. Averaged start needs a connection
        // and no averaged run: with Connected, Measuring and FastRun all true, averaged start
        // stays enabled while fast start is disabled.
        state.Enabled = action.Tag == 201 ? c.Connected && !c.Measuring : c.Connected && !(c.Measuring && !c.FastRun);
        return true;
    case auMeasStop: state.Enabled = c.Measuring; return true;
    case auMeasProxy: {
        // The proxy shows the state of the command it copies.
        const TMeasProxyLook look = MeasProxyLook(c.Measuring, c.FastRun);
        // actMeasProxy1 (210) and actMeasProxy2 (211) take their source tags from MeasProxyLook.
        // Any other row using this rule gets source 0.
        int source = action.Tag == 210 ? look.Proxy1Source : action.Tag == 211 ? look.Proxy2Source : 0;
        // Source 0 is the case of actStart (1015), whose state is left untouched here.
        if (source == 0) return true; // actStart keeps its state
        // Source 200 maps to averaged start, 201 to fast start, and every other value (202) to
        // stop. The copied row has the auMeasStart or auMeasStop rule, so the recursion goes one
        // level deep. For example, during a fast run, proxy 1 copies averaged start and is enabled
        // when connected, and proxy 2 copies stop and is enabled.
        const char* name = source == 200 ? "actMeasAverStart" : source == 201 ? "actMeasFastStart" : "actMeasStop";
        return MainActionUpdate(*FindMainAction(name), c, state);
    }
    case auBatch:
        // Add all to batch (1107) needs an open child window. Preview, print and the report save
        // (1100, 1101, 1108) need a non-empty batch. These four are every row with the auBatch
        // rule, so each of them gets a state.
        if (action.Tag == 1107)
            state.Enabled = c.ChildCount > 0;
        else if (action.Tag == 1100 || action.Tag == 1101 || action.Tag == 1108)
            state.Enabled = c.BatchCount > 0;
        return true;
    // A mode row is checked when its tag equals the current add-to-batch mode, which makes the
    // three mode rows (1103 to 1105) behave as a radio group.
    case auBatchAddMode: state.Checked = action.Tag == c.Add2BatchMode; return true;
    case auDisabled: state.Enabled = false; return true;
    // Enabled only when the row's handler is available in this context, as MainCommandAvailable
    // decides.
    case auAvailable: state.Enabled = MainCommandAvailable(action.Handler, c); return true;
    }
    // Reached only for an update value that no case names; such a row is left as the caller set
    // it.
    return true;
}

// Keyed on the handler, not the row, so every row with the same handler gets the same answer.
bool MainCommandAvailable(TActionHandler handler, const TMainActionContext& c) {
    switch (handler) {
    // Help needs a help file in the context; every other handler counts as available.
    case ahHelp: return c.HelpFile;
    default: return true;
    }
}

// Returns the source tags of proxy 1 and proxy 2, a third tag, and the Start/Stop caption. When
// idle the proxies offer averaged start (200) and fast start (201). During a fast run they offer
// averaged start (200) and stop (202). During an averaged run they offer stop (202) and fast start
// (201), with 0 as the third tag.
TMeasProxyLook MeasProxyLook(bool measuring, bool fastRun) {
    if (!measuring) return {200, 201, 201, "Start"};
    if (fastRun) return {200, 202, 200, "Stop"};
    return {202, 201, 0, "Stop"};
}

// resetSeries is optional. When given it is cleared first and set only when actStart starts a new
// run.
TMeasProxyCommand MeasProxyCommand(int tag, bool measuring, bool fastRun, bool flFast, bool* resetSeries) {
    if (resetSeries) *resetSeries = false;
    // actStart toggles. A press while measuring stops the run; otherwise it starts a fast or an
    // averaged run according to flFast and asks for the series to be reset.
    if (tag == 1015) {
        if (measuring) return mpStop;
        if (resetSeries) *resetSeries = true;
        return flFast ? mpStartFast : mpStartAveraged;
    }
    // Fast start (201) acts as a toggle for any run: measuring stops it, idle starts a fast run.
    if (tag == 201) return measuring ? mpStop : mpStartFast;
    // Stop (202) always stops, and any other tag stops an averaged run. Otherwise the result is an
    // averaged start, which includes a press of averaged start (200) during a fast run.
    if (tag == 202 || (measuring && !fastRun)) return mpStop;
    return mpStartAveraged;
}
