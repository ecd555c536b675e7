// The file dialogs' logic without widgets: the open and save filters built from the SOR types
// and the format table, the extension a chosen save filter puts on a name, and the preview's
// description of a trace.
//
// Filters are kept in the classic form "description|patterns|description|patterns ..." and
// turned into the file dialog's name filters with QtNameFilters (sd_* units) or NameFilters.
#pragma once

#include <string>
#include <utility>
#include <vector>

class TLenUnit;
class TModuleFiles;
class TSorData;
class TStringResource;
struct TModuleFileExtInfo;

// The description of a format module for the dialogs: its Description from the settings while
// no language file is in force (no table, or the table's file name is empty), else the
// language text of its StringId (empty for -1).
std::string FormatDescription(const TModuleFileExtInfo& entry, TStringResource* table);

// Text 10001 + " (.SOR)|*.sor", then "|" + description + "|*." + Ext for each format module
// that reads, in table order, then "|" + text 10000 + "|*.*". Texts are code page 1251.
// Without a format table (files null) no module is listed.
std::string OpenDialogFilter(const TModuleFiles* files, TStringResource* table);
// The three SOR revisions ("Bellcore rev. 2.0 (.SOR)|*.sor|Bellcore rev. 1.1 (.SOR)|*.sor|
// Bellcore rev. 1.0 (.SOR)|*.sor"), then one line per format module that writes.
std::string SaveDialogFilter(const TModuleFiles* files, TStringResource* table);
// The extension (without dot) of save filter line index (1-based): "sor" for lines 1 to 3, the
// Ext of the format module that a further line stands for, "" for a line that is not there.
std::string SaveFilterExtension(const TModuleFiles* files, int index);
// The revision a save filter line asks for: 200, 110, 100 for lines 1, 2, 3; 0 for the others
// (the trace keeps its revision).
int SaveFilterRevision(int index);

// name without the extension of its file name part (from its last '.'), + "." + ext.
std::string ReplaceExtension(const std::string& name, const std::string& ext);

// The pairs (description, patterns) of a filter in the classic form.
std::vector<std::pair<std::string, std::string>> SplitFilter(const std::string& filter);

// The preview's description of a trace, one line each (code page 1251): the date and time of
// the measurement; the mainframe id, the numero sign and the mainframe serial (the module
// serial when that is empty); the group index and the fibre type; Lmax (the acquisition range
// in the current unit) and dL (the point spacing in the short unit); L1 and L2 (the trace's
// start and end); the averaging time (fast or timed runs) or the number of averages; the pulse
// width at distance 0.
std::string PreviewDescription(const TSorData& trace, TLenUnit& unit);
