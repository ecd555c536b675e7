// Texts of the forms by text id: the language table's text when the program has set a table
// that holds the id, else the built-in English text, so that a form shows its captions even
// before (or without) a language load.
#pragma once

#include <string>

#include "model/SorString.h"

// The text of the id in code page 1251; empty when no table has it.
TString DialogText(int id);
// The same as UTF-8.
std::string DialogTextUtf8(int id);
// A code page 1251 text as UTF-8.
std::string TextToUtf8(const TString& text);
// The message of a file that could not be written: name + " - " + text 3102 "Error writing
// file." (UTF-8; the caption that goes with it is text 3001 "Error!").
std::string WriteErrorText(const std::string& name);
