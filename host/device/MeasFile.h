// The measurement parameter file as the program writes it: the parameter set of the current
// choices and the module's current laser, in section MEAS of the file the measurement library
// reads when the next measurement starts.
#pragma once

class TArrayParameters;
class TUnitOTDR;

// Fills a parameter set from the choices and the module record (its current laser) and saves it
// into the file at path; the TIniSaveResult. An empty path (no instrument has been initialised
// yet, or the model names no measurement file) writes nothing, is logged as a warning and gives
// 0: the choices reach the file after the next connection.
int SaveMeasurementFile(const TArrayParameters& choices, const TUnitOTDR& unit, const char* path);

// Logs why the measurement library refused the file at path for a start (its code 11): the file
// cannot be read (missing, not a file, no permission), or it does not fit the instrument or its
// module.
void LogMeasurementFileRefused(const char* path);
